#!/usr/bin/python3
"""A stand-in desktop portal with global shortcuts, for the hot-key tests.

Owns org.freedesktop.portal.Desktop on the bus in DBUS_SESSION_BUS_ADDRESS. Usage:
standin_portal.py MODE LOG, where MODE says how the desktop answers a binding:
  asked      binds the preferred trigger
  other      binds another trigger ("Ctrl+" and the preferred one)
  declined   the user declines (response 1)
  omitted    answers, but without our shortcut
  silent     never answers the binding
  eager      binds as asked, sending every Response before the method's own reply
  nointerface  a portal without global shortcuts
Every call is one line in LOG. The test's own interface org.zenrun.Test.Portal presses the
bound shortcut (Press) or a shortcut of a session that is not ours (PressForeign).
"""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

MODE, LOG = sys.argv[1], sys.argv[2]
NAME = 'org.freedesktop.portal.Desktop'
PATH = '/org/freedesktop/portal/desktop'
IFACE = 'org.freedesktop.portal.GlobalShortcuts'


def note(line):
    with open(LOG, 'a') as f:
        f.write(line + '\n')


def client_part(sender):
    return sender[1:].replace('.', '_')


class Request(dbus.service.Object):
    @dbus.service.signal('org.freedesktop.portal.Request', signature='ua{sv}')
    def Response(self, code, results):
        pass

    @dbus.service.method('org.freedesktop.portal.Request')
    def Close(self):
        note('Request.Close')
        self.remove_from_connection()


class Session(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.path = path

    @dbus.service.method('org.freedesktop.portal.Session')
    def Close(self):
        note('Session.Close ' + self.path)
        portal.sessions.pop(self.path, None)
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.sessions = {}
        self.bound = None

    def answer(self, sender, options, code, results, silent=False):
        path = '%s/request/%s/%s' % (PATH, client_part(sender), options['handle_token'])
        request = Request(self.bus, path)
        if silent:
            return path
        if MODE == 'eager':
            request.Response(dbus.UInt32(code), dbus.Dictionary(results, signature='sv'))
        else:
            GLib.idle_add(lambda: request.Response(
                dbus.UInt32(code), dbus.Dictionary(results, signature='sv')) and False)
        return path

    @dbus.service.method('org.freedesktop.DBus.Properties', in_signature='ss', out_signature='v')
    def Get(self, interface, prop):
        if MODE == 'nointerface' or interface != IFACE or prop != 'version':
            raise dbus.exceptions.DBusException(
                'no such property', name='org.freedesktop.DBus.Error.InvalidArgs')
        return dbus.UInt32(1)

    @dbus.service.method(IFACE, in_signature='a{sv}', out_signature='o', sender_keyword='sender')
    def CreateSession(self, options, sender=None):
        session = '%s/session/%s/%s' % (PATH, client_part(sender),
                                        options['session_handle_token'])
        self.sessions[session] = Session(self.bus, session)
        note('CreateSession ' + session)
        return self.answer(sender, options, 0, {'session_handle': dbus.String(session)})

    @dbus.service.method(IFACE, in_signature='oa(sa{sv})sa{sv}', out_signature='o',
                         sender_keyword='sender')
    def BindShortcuts(self, session, shortcuts, parent, options, sender=None):
        (sid, props), = shortcuts
        trigger = str(props['preferred_trigger'])
        note('BindShortcuts %s %s %s' % (session, sid, trigger))
        if MODE in ('asked', 'eager', 'other'):
            shown = ('Ctrl+' + trigger) if MODE == 'other' else trigger
            self.bound = (session, str(sid))
            result = dbus.Array([dbus.Struct((sid, dbus.Dictionary(
                {'description': props['description'], 'trigger_description': shown},
                signature='sv')), signature=None)], signature='(sa{sv})')
            return self.answer(sender, options, 0, {'shortcuts': result})
        if MODE == 'declined':
            return self.answer(sender, options, 1, {})
        if MODE == 'omitted':
            return self.answer(sender, options, 0, {
                'shortcuts': dbus.Array([], signature='(sa{sv})')})
        return self.answer(sender, options, 2, {}, silent=True)

    @dbus.service.signal(IFACE, signature='osta{sv}')
    def Activated(self, session, shortcut, timestamp, options):
        pass

    @dbus.service.method('org.zenrun.Test.Portal')
    def Press(self):
        session, sid = self.bound
        self.Activated(dbus.ObjectPath(session), sid, dbus.UInt64(1), {})

    @dbus.service.method('org.zenrun.Test.Portal')
    def PressForeign(self):
        session, sid = self.bound
        self.Activated(dbus.ObjectPath(PATH + '/session/x/y'), sid, dbus.UInt64(2), {})


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
portal = Portal(bus)
name = dbus.service.BusName(NAME, bus)
GLib.MainLoop().run()
