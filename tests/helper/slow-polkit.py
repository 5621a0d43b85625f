#!/usr/bin/python3
# A stand-in polkit authority on the tests' private system bus that answers every
# CheckAuthorization with "allowed", but only after DELAY seconds, as polkit does while its
# agent waits for the user's password. The usual stand-in (dbusmock's polkitd template)
# answers at once. With UIDS (comma-separated), only a caller of one of those users is
# allowed, as polkit allows the user of the active session and not a system account; a caller
# that left the bus before the question is answered is refused, as polkit refuses a subject
# it cannot find.
#
#   slow-polkit.py DELAY [UIDS]
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DBusGMainLoop(set_as_default=True)
delay_ms = int(float(sys.argv[1]) * 1000)
uids = {int(u) for u in sys.argv[2].split(',')} if len(sys.argv) > 2 else None
bus = dbus.SystemBus()
name = dbus.service.BusName('org.freedesktop.PolicyKit1', bus)
daemon = dbus.Interface(bus.get_object('org.freedesktop.DBus', '/org/freedesktop/DBus'),
                        'org.freedesktop.DBus')


def allowed(subject):
    if uids is None:
        return True
    kind, details = subject
    if kind != 'system-bus-name':
        return False
    try:
        return int(daemon.GetConnectionUnixUser(details['name'])) in uids
    except dbus.DBusException:
        return False


class Authority(dbus.service.Object):
    @dbus.service.method('org.freedesktop.PolicyKit1.Authority',
                         in_signature='(sa{sv})sa{ss}us', out_signature='(bba{ss})',
                         async_callbacks=('reply', 'error'))
    def CheckAuthorization(self, subject, action, details, flags, cancel_id, reply, error):
        def answer():
            ok = allowed(subject) and action.startswith('org.zenrun.helper.')
            reply((ok, False, dbus.Dictionary({}, signature='ss')))
            return False
        if delay_ms:
            GLib.timeout_add(delay_ms, answer)
        else:
            answer()


Authority(bus, '/org/freedesktop/PolicyKit1/Authority')
GLib.MainLoop().run()
