#!/usr/bin/python3
# A stand-in polkit authority on the tests' private system bus that answers every
# CheckAuthorization with "allowed", but only after DELAY seconds, as polkit does while its
# agent waits for the user's password. The usual stand-in (dbusmock's polkitd template)
# answers at once.
#
#   slow-polkit.py DELAY
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DBusGMainLoop(set_as_default=True)
delay_ms = int(float(sys.argv[1]) * 1000)
bus = dbus.SystemBus()
name = dbus.service.BusName('org.freedesktop.PolicyKit1', bus)


class Authority(dbus.service.Object):
    @dbus.service.method('org.freedesktop.PolicyKit1.Authority',
                         in_signature='(sa{sv})sa{ss}us', out_signature='(bba{ss})',
                         async_callbacks=('reply', 'error'))
    def CheckAuthorization(self, subject, action, details, flags, cancel_id, reply, error):
        def answer():
            reply((True, False, dbus.Dictionary({}, signature='ss')))
            return False
        GLib.timeout_add(delay_ms, answer)


Authority(bus, '/org/freedesktop/PolicyKit1/Authority')
GLib.MainLoop().run()
