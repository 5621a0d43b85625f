#!/usr/bin/python3
# A hostile client of zenrun-helperd for tests/helper/helper-hostile-test. It speaks the bus's
# wire protocol itself, so nothing between it and the bus tidies what it sends: wrong
# signatures, strings with NUL bytes or invalid UTF-8 (the bus must drop those), forged
# signals and replies, calls it leaves before their answer.
#
#   hostile-bus.py storm BUS_PATH SEED CALLS ROLE REPORT   ROLE: nobody (polkit says no) or
#                                                          allowed (polkit says yes)
#   hostile-bus.py live BUS_PATH REPORT STOPFILE           Version every 100 ms until STOPFILE
#                                                          exists; the slowest answer in REPORT
#   hostile-bus.py dnsorder BUS_PATH                       two clients change the DNS servers
#                                                          and leave first come, first gone
#   hostile-bus.py flood BUS_PATH                          echoes waiting at once, as many as
#                                                          the helper has threads for, and
#                                                          the largest lists of the storm
#   hostile-bus.py hangupleave BUS_PATH                    a client dials, hangs up and leaves
#                                                          during the hang-up
#
# storm writes a JSON report: per class of call, how many were sent, answered, refused (by
# error name), dropped by the bus, and left unanswered past the wait (hung).
import json
import os
import random
import select
import socket
import struct
import sys
import time

SERVICE = 'org.zenrun.Helper1'
PATH = '/org/zenrun/Helper1'
IFACE = 'org.zenrun.Helper1'
PROTO = 0xE7
# What the legitimate client (helper_client_driver) uses: a hostile client that is allowed
# to change things could take them first, which is a race of names, not a fault of the helper.
DRIVER_NETS = (0x0A630000, 0x0A640000, 0x0A650000)
DRIVER_ENTRIES = ('202612121', '202612122')
GATEWAY = 0x0AC800FE  # 10.200.0.254, the LAN's gateway in the helper's namespace
REPLY_WAIT = 40.0  # a change waits on polkit; an echo on its time-out
LIVE_CEILING_MS = 10000  # a liveness answer later than this fails even on a stalled machine


class Dropped(Exception):
    """The bus closed the connection (as it must after a malformed message)."""


# --- the wire: marshalling of the little-endian format
def pad(buf, n):
    buf.extend(b'\0' * (-len(buf) % n))


def split_sig(sig):
    """The complete types of a signature."""
    out, i = [], 0
    while i < len(sig):
        j = skip(sig, i)
        out.append(sig[i:j])
        i = j
    return out


def skip(sig, i):
    c = sig[i]
    if c == 'a':
        return skip(sig, i + 1)
    if c in '({':
        close = ')' if c == '(' else '}'
        i += 1
        while sig[i] != close:
            i = skip(sig, i)
        return i + 1
    return i + 1


ALIGN = {'y': 1, 'b': 4, 'n': 2, 'q': 2, 'i': 4, 'u': 4, 'x': 8, 't': 8, 'd': 8, 's': 4,
         'o': 4, 'g': 1, 'a': 4, '(': 8, '{': 8, 'v': 1, 'h': 4}
FIXED = {'y': '<B', 'b': '<I', 'n': '<h', 'q': '<H', 'i': '<i', 'u': '<I', 'x': '<q',
         't': '<Q', 'd': '<d', 'h': '<I'}


def raw(text):
    return text if isinstance(text, bytes) else text.encode('utf-8', 'surrogatepass')


def put(buf, t, v):
    c = t[0]
    pad(buf, ALIGN[c])
    if c in FIXED:
        buf.extend(struct.pack(FIXED[c], v))
    elif c in 'so':
        b = raw(v)
        buf.extend(struct.pack('<I', len(b)) + b + b'\0')
    elif c == 'g':
        b = raw(v)
        buf.extend(struct.pack('<B', len(b)) + b + b'\0')
    elif c == 'v':
        vt, vv = v
        put(buf, 'g', vt)
        put(buf, vt, vv)
    elif c == 'a' and t == 'ay' and isinstance(v, (bytes, bytearray)):
        buf.extend(struct.pack('<I', len(v)) + bytes(v))
    elif c == 'a':
        at = t[1:]
        at_len = len(buf)
        buf.extend(b'\0\0\0\0')
        pad(buf, ALIGN[at[0]])
        start = len(buf)
        items = v.items() if at[0] == '{' else v
        for item in items:
            put(buf, at, item)
        struct.pack_into('<I', buf, at_len, len(buf) - start)
    elif c in '({':
        for st, sv in zip(split_sig(t[1:-1]), v):
            put(buf, st, sv)


def marshal(sig, values):
    buf = bytearray()
    for t, v in zip(split_sig(sig), values):
        put(buf, t, v)
    return bytes(buf)


METHOD_CALL, METHOD_RETURN, ERROR, SIGNAL = 1, 2, 3, 4
NO_REPLY = 0x1


def message(kind, serial, fields, sig='', body_values=(), flags=0, body=None):
    if body is None:
        body = marshal(sig, body_values) if sig else b''
    hf = [(code, value) for code, value in fields]
    if sig:
        hf.append((8, ('g', sig)))
    head = bytearray(b'l' + bytes([kind, flags, 1]) + struct.pack('<II', len(body), serial))
    put(head, 'a(yv)', hf)
    pad(head, 8)
    return bytes(head) + body


def fields_of(dest, path, iface, member):
    out = []
    if path is not None:
        out.append((1, ('o', path)))
    if iface is not None:
        out.append((2, ('s', iface)))
    if member is not None:
        out.append((3, ('s', member)))
    if dest is not None:
        out.append((6, ('s', dest)))
    return out


class Wire:
    def __init__(self, bus_path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(bus_path)
        self.buf = b''
        self.serial = 0
        self.answers = {}
        # What this client made on the helper, as far as the storm knows.
        self.entries, self.links, self.dns, self.stopped = [], [], False, False
        self.signals = []
        uid = str(os.getuid()).encode().hex().encode()
        self.sock.sendall(b'\0AUTH EXTERNAL ' + uid + b'\r\n')
        line = self._line()
        if not line.startswith(b'OK'):
            raise RuntimeError('bus refused us: %r' % line)
        self.sock.sendall(b'BEGIN\r\n')
        serial = self.call('org.freedesktop.DBus', '/org/freedesktop/DBus',
                           'org.freedesktop.DBus', 'Hello')
        reply = self.wait(serial, 10)
        self.name = string_at(reply['body'], 0)

    def _line(self):
        while b'\r\n' not in self.buf:
            self._fill(10)
        line, self.buf = self.buf.split(b'\r\n', 1)
        return line

    def _fill(self, timeout):
        r, _, _ = select.select([self.sock], [], [], timeout)
        if not r:
            return False
        try:
            data = self.sock.recv(1 << 20)
        except ConnectionResetError:
            data = b''
        if not data:
            raise Dropped()
        self.buf += data
        return True

    def next_serial(self):
        self.serial += 1
        return self.serial

    def send(self, data):
        try:
            self.sock.sendall(data)
        except (BrokenPipeError, ConnectionResetError):
            raise Dropped()

    def call(self, dest, path, iface, member, sig='', values=(), flags=0, extra=(), body=None):
        serial = self.next_serial()
        fields = fields_of(dest, path, iface, member) + list(extra)
        self.send(message(METHOD_CALL, serial, fields, sig, values, flags, body))
        return serial

    def read(self, timeout):
        """The next whole message, or None when none came in time."""
        end = time.monotonic() + timeout
        while True:
            if len(self.buf) >= 16:
                body_len, _, fields_len = struct.unpack_from('<III', self.buf, 4)
                head_len = 16 + fields_len + (-(16 + fields_len) % 8)
                total = head_len + body_len
                if len(self.buf) >= total:
                    msg = self.buf[:total]
                    self.buf = self.buf[total:]
                    return parse(msg, head_len)
            left = end - time.monotonic()
            if left <= 0 or not self._fill(left):
                return None

    def wait(self, serial, timeout):
        """The answer to call `serial`; answers to other calls are kept for their turn."""
        end = time.monotonic() + timeout
        while serial not in self.answers:
            m = self.read(max(0.0, end - time.monotonic()))
            if m is None:
                return None
            if m['type'] in (METHOD_RETURN, ERROR) and m.get('reply_serial'):
                self.answers[m['reply_serial']] = m
            elif m['type'] == SIGNAL:
                self.signals.append(m)
        return self.answers.pop(serial)

    def wait_signal(self, wanted, timeout):
        """The first signal to this client that `wanted` takes, or None."""
        end = time.monotonic() + timeout
        while True:
            for m in self.signals:
                if wanted(m):
                    self.signals.remove(m)
                    return m
            m = self.read(max(0.0, end - time.monotonic()))
            if m is None:
                return None
            if m['type'] == SIGNAL:
                self.signals.append(m)
            elif m.get('reply_serial'):
                self.answers[m['reply_serial']] = m

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


def string_at(data, off):
    off += -off % 4
    n = struct.unpack_from('<I', data, off)[0]
    return data[off + 4:off + 4 + n].decode('utf-8', 'replace')


def parse(msg, head_len):
    out = {'type': msg[1], 'body': msg[head_len:]}
    off, end = 16, 16 + struct.unpack_from('<I', msg, 12)[0]
    while off < end:
        off += -off % 8
        code = msg[off]
        sig_len = msg[off + 1]
        sig = msg[off + 2:off + 2 + sig_len].decode()
        off += 3 + sig_len
        if sig in ('s', 'o'):
            out[code] = string_at(msg, off)
            off += -off % 4
            off += 4 + struct.unpack_from('<I', msg, off)[0] + 1
        elif sig == 'u':
            off += -off % 4
            out[code] = struct.unpack_from('<I', msg, off)[0]
            off += 4
        elif sig == 'g':
            n = msg[off]
            out[code] = msg[off + 1:off + 1 + n].decode()
            off += n + 2
        else:
            break
    out['reply_serial'] = out.get(5)
    out['error'] = out.get(4)
    return out


# --- values: random, boundary and malformed
class Values:
    def __init__(self, rng, ifindex):
        self.r = rng
        self.ifindex = ifindex

    def pick(self, *xs):
        return self.r.choice(xs)

    def i32(self):
        return self.pick(0, 1, -1, 2, 7, 100, 255, 256, 65535, 0x7FFFFFFF, -0x80000000,
                         self.r.randint(-0x80000000, 0x7FFFFFFF))

    def u32(self):
        return self.pick(0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, GATEWAY, 0x0AC80001,
                         self.r.getrandbits(32))

    def i64(self):
        return self.pick(0, 1, -1, 2, os.getpid(), 2 ** 63 - 1, -2 ** 63, 2 ** 31,
                         self.r.randint(-2 ** 63, 2 ** 63 - 1))

    def text(self):
        """Strings the bus carries: newlines, options after them, paths, long ones."""
        k = self.r.randrange(12)
        if k == 0:
            return ''
        if k == 1:
            return 'x' * self.pick(512, 513, 4096, 65536, 1 << 20)
        if k == 2:
            return '127.0.0.9\nplugin /tmp/evil.so'
        if k == 3:
            return '../../etc/passwd'
        if k == 4:
            return self.pick('zr0', 'zr1', 'lo', 'zr0\n', 'zr0 ', '.', '..', 'a' * 16, 'ppp0')
        if k == 5:
            return self.pick('10.200.0.53', '127.0.0.1', '1.2.3', '256.1.1.1', '010.200.0.1',
                             '::1', '1.2.3.4.5', '')
        if k == 6:
            return ''.join(chr(self.r.choice((0x7f, 0x85, 0x2028, 0xfeff, 0x4e2d, 0x1f600)))
                           for _ in range(self.r.randrange(1, 40)))
        if k == 7:
            return self.pick('2026121', '202612121', '202612122', '0', '9' * 20, '9' * 21,
                             '-1', '1e5')
        if k == 8:
            return '$(touch /tmp/zr-pwned)`id`;|&\\"\''
        if k == 9:
            return 'ProhibitIpSec' if self.r.random() < 0.5 else 'prohibitipsec\n'
        if k == 10:
            return '%s%n%x' * 20
        return ''.join(chr(self.r.randrange(0x20, 0x7f)) for _ in range(self.r.randrange(64)))

    def route(self, good=False):
        if good:
            # A network of our own through the LAN's gateway, clear of the driver's.
            return (0x0A960000 | (self.r.randrange(256) << 8), 0xFFFFFF00, GATEWAY,
                    self.ifindex, 1, PROTO, self.r.randrange(0, 1000))
        proto = self.pick(0, 2, 3, 4, 0xE6, 0xE8, 255, self.r.randrange(256))
        return (self.u32(), self.pick(0, 0xFFFFFFFF, 0xFFFF0000, 0xF0F0F0F0, self.u32()),
                self.u32(), self.pick(self.ifindex, 0, -1, 1, 999999, self.i32()),
                self.pick(1, 0, 2, self.i32()), proto, self.i32())

    def routes(self, allowed):
        n = self.pick(0, 1, 2, 3, 5, 20)
        return [self.route(good=allowed and self.r.random() < 0.4) for _ in range(n)]

    def request(self, name, good=False):
        """Connect's a{sv}: a dial of our own, or one with random, missing, unknown keys and
        values of the wrong type."""
        r = {'entry': ('s', name), 'server': ('s', '127.0.0.9'), 'user': ('s', 'hostile'),
             'password': ('s', 's3cret'), 'protocol': ('s', 'pptp'),
             'vpn': ('b', 1), 'deviceType': ('s', 'vpn'),
             'deviceName': ('s', 'WAN Miniport (PPTP)'), 'options': ('u', 0),
             'encryption': ('s', 'optional'), 'pppFraming': ('b', 1), 'tcpIpOnly': ('b', 1)}
        if good:
            # PPTP only: one L2TP link at a time is the dial-up service's rule, and the
            # legitimate client's L2TP dial must find none of ours.
            return r
        for _ in range(self.r.randrange(1, 4)):
            k = self.r.randrange(4)
            key = self.r.choice(list(r))
            if k == 0:
                r[key] = ('s', self.text())
            elif k == 1:
                r.pop(key, None)
            elif k == 2:
                r[self.text()] = ('s', self.text())
            else:
                r[key] = self.r.choice([('i', self.i32()), ('as', [self.text()]), ('u', 7)])
        return r

    def link(self, own):
        if own and self.r.random() < 0.6:
            return self.r.choice(own)
        return self.pick('/', PATH, PATH + '/link/e202612121', PATH + '/link/e202612122',
                         PATH + '/link/e1', PATH + '/link')

    def entry_name(self, own):
        if own and self.r.random() < 0.6:
            return self.r.choice(own)
        return self.text()

    def servers(self, good=False):
        if good:
            return ['10.200.0.%d' % self.r.randrange(1, 250) for _ in range(self.r.randrange(1, 4))]
        k = self.r.randrange(5)
        if k == 0:
            return ['10.200.0.53'] * self.pick(64, 65, 1000)
        return [self.text() for _ in range(self.r.randrange(4))]

    def echo_address(self):
        # Only the loopback range and the helper's own namespace are ever pinged.
        return self.pick('127.0.0.1', '127.0.0.2', '10.200.0.1', '10.200.0.254', 'localhost',
                         '127.0.0.1\n', '0127.0.0.1', '', '::1', self.text())


METHODS = {
    'Version': '', 'GetRouteTable': '', 'GetInterfaceFor': 'u', 'AddRoutes': 'ay',
    'DeleteRoutes': 'ay', 'CheckDialUp': 'b', 'Connect': 'a{sv}', 'Disconnect': 'o',
    'GetCounters': 'o', 'ListAdapters': '', 'GetNameServers': 's', 'GetLeaseNameServers': 's',
    'SetNameServers': 'sas', 'RestoreNameServers': 's', 'GetDialUpHost': '', 'PrepareL2tp': 'b',
    'RepairDialUp': 'x', 'Echo': 'siii', 'StopClient': '', 'CancelPending': '',
}


def block(routes):
    """Routes as the helper takes them: records of seven little-endian 32-bit fields."""
    return b''.join(struct.pack('<IIIiiii', *r) for r in routes)
SIG_ATOMS = 'ybnqiuxtdsog'


class Storm:
    CLASSES = ('valid', 'wrongsig', 'huge', 'strings', 'unknown', 'vanish', 'state', 'forged',
               'burst')

    def __init__(self, bus_path, seed, calls, role):
        self.bus_path = bus_path
        self.r = random.Random('%s/%s' % (seed, role))
        self.calls = calls
        self.allowed = role == 'allowed'
        self.stats = {c: {'sent': 0, 'answered': 0, 'refused': {}, 'dropped': 0, 'hung': 0,
                          'unanswered': 0} for c in self.CLASSES}
        self.hung = []
        self.conns = []
        probe = Wire(bus_path)
        probe.call(SERVICE, PATH, IFACE, 'GetRouteTable')
        reply = probe.wait(probe.serial, 10)
        probe.close()
        self.ifindex = default_ifindex(reply['body'])
        self.v = Values(self.r, self.ifindex)

    # a connection of the pool, with what it owns on the helper
    def conn(self):
        if len(self.conns) >= 4 and self.r.random() < 0.02:
            self.drop(self.r.choice(self.conns))  # it leaves the bus with what it made
        if len(self.conns) < 4:
            self.conns.append(Wire(self.bus_path))
            return self.conns[-1]
        return self.r.choice(self.conns)

    def drop(self, w):
        w.close()
        if w in self.conns:
            self.conns.remove(w)

    def tally(self, cls, reply, what):
        s = self.stats[cls]
        if reply is None:
            s['hung'] += 1
            self.hung.append('%s %s' % (cls, what))
            print('no answer in %d s: %s %s' % (REPLY_WAIT, cls, what), file=sys.stderr,
                  flush=True)
        elif reply['type'] == ERROR:
            s['refused'][reply['error']] = s['refused'].get(reply['error'], 0) + 1
        else:
            s['answered'] += 1

    def ask(self, cls, w, member, sig, values, iface=IFACE, path=PATH, extra=(), body=None):
        """One call and its answer."""
        self.stats[cls]['sent'] += 1
        try:
            serial = w.call(SERVICE, path, iface, member, sig, values, extra=extra, body=body)
            reply = w.wait(serial, REPLY_WAIT)
        except Dropped:
            self.stats[cls]['dropped'] += 1
            self.drop(w)
            return None
        self.tally(cls, reply, '%s%s %.300r' % (member, sig and '(%s)' % sig, values))
        return reply

    def args_for(self, w, member):
        v, al = self.v, self.allowed
        if member == 'GetInterfaceFor':
            return [v.u32()]
        if member in ('AddRoutes', 'DeleteRoutes'):
            routes = v.routes(al)
            if member == 'DeleteRoutes' and self.r.random() < 0.3:
                # Another client's routes, and the system's default one.
                routes.append((self.r.choice(DRIVER_NETS), 0xFFFF0000, GATEWAY, self.ifindex, 1,
                               PROTO, 100))
                routes.append((0, 0, GATEWAY, self.ifindex, 1, 3, 100))
            raw = block(routes)
            if self.r.random() < 0.1:
                raw += b'\0' * self.r.randrange(1, 28)  # a torn record
            return [raw]
        if member == 'Connect':
            good = al and self.r.random() < 0.5
            name = str(self.r.randrange(10 ** 8, 10 ** 9)) if good else v.entry_name(w.entries)
            if not al and self.r.random() < 0.1:
                name = self.r.choice(DRIVER_ENTRIES)  # another client's entry and link
            if al and name in DRIVER_ENTRIES:
                name = '20261213'
            return [v.request(name, good)]
        if member in ('CheckDialUp', 'PrepareL2tp'):
            return [self.r.random() < 0.5]
        if member in ('Disconnect', 'GetCounters'):
            return [v.link(w.links)]
        if member in ('GetNameServers', 'GetLeaseNameServers', 'RestoreNameServers'):
            return [self.v.pick('zr0', 'zr1', 'lo', v.text())]
        if member == 'SetNameServers':
            good = al and not w.stopped and self.r.random() < 0.5
            return [self.v.pick('zr0', 'zr1') if good else v.text(), v.servers(good)]
        if member == 'RepairDialUp':
            return [v.i64()]
        if member == 'Echo':
            return [v.echo_address(), self.v.pick(0, 32, 65499, 65500, -1, v.i32()),
                    self.v.pick(1, 64, 255, 0, 256, v.i32()),
                    self.v.pick(1, 50, 200, 0, 10001, -1, v.i32())]
        return []

    def valid(self):
        w = self.conn()
        member = self.r.choice(list(METHODS))
        if member == 'StopClient' and (w.dns or not self.allowed):
            # An allowed client that stops cleanly keeps its DNS servers on purpose; the
            # storm's own DNS changes are all undone when its clients leave.
            member = 'Version'
        args = self.args_for(w, member)
        if member == 'Echo' and args[3] > 300:
            args[3] = 300  # a valid time-out stays short: the storm waits on the answer
        reply = self.ask('valid', w, member, METHODS[member], args)
        if reply and reply['type'] == METHOD_RETURN:
            if member == 'Connect':
                link = string_at(reply['body'], 0)
                if link != '/':
                    w.links.append(link)
            if member == 'SetNameServers':
                w.dns = True
            if member == 'StopClient':
                w.stopped = True

    def wrongsig(self):
        w = self.conn()
        member = self.r.choice(list(METHODS) + ['Version', 'AddRoutes'])
        sig = ''.join(self.r.choice(SIG_ATOMS) for _ in range(self.r.randrange(0, 6)))
        if self.r.random() < 0.3:
            sig = self.r.choice(['a(uuuii)', 'a(uuuiiiii)', '(bssisuib)', 'ssss', 'as', 'a{sv}',
                                 'siiii', 'v', 'aai', 'sx', 'a{ss}', 'a(uuuiiii)', 'ays',
                                 'a{si}', 'ao', 's'])
        if sig == METHODS[member]:
            sig += 'i'
        self.ask('wrongsig', w, member, sig, [self.value_for(t) for t in split_sig(sig)])

    def value_for(self, t):
        c = t[0]
        if c in 'ybnqiuxt':
            bits = {'y': 8, 'b': 1, 'n': 15, 'q': 16, 'i': 31, 'u': 32, 'x': 63, 't': 64}[c]
            lo = -(1 << bits) if c in 'nix' else 0
            hi = (1 << bits) - 1
            return self.r.choice([lo, hi, 0, 1]) if c != 'b' else self.r.randrange(2)
        if c == 'd':
            return self.r.choice([0.0, -1.5, 1e308, float('inf'), float('nan')])
        if c == 's':
            return self.v.text()
        if c == 'o':
            return self.r.choice(['/', '/org/zenrun/Helper1', '/a/b'])
        if c == 'g':
            return self.r.choice(['', 'i', 'a{sv}'])
        if c == 'v':
            return ('s', self.v.text())
        if c == 'a':
            if t[1] == '{':
                return {self.value_for(t[2]): self.value_for(t[3:-1])
                        for _ in range(self.r.randrange(3))}
            return [self.value_for(t[1:]) for _ in range(self.r.randrange(4))]
        if c == '(':
            return tuple(self.value_for(x) for x in split_sig(t[1:-1]))
        return 0

    def huge(self):
        """Arrays and strings at and past the helper's caps, and past the bus's own."""
        w = self.conn()
        k = self.r.randrange(4)
        if k == 0:
            n = self.r.choice([10000, 10001, 200000, 1100000])
            self.ask('huge', w, self.r.choice(['AddRoutes', 'DeleteRoutes']), 'ay', [],
                     body=repeated_routes((0x0A970000, 0xFFFF0000, 1, -1, 9, 4, -5), n))
        elif k == 1:
            n = self.r.choice([65, 10000, 200000, 3000000])
            self.ask('huge', w, 'SetNameServers', 'sas', [], body=repeated_servers(n))
        elif k == 2:
            r = self.v.request('9' * (4 << 20))
            self.ask('huge', w, 'Connect', 'a{sv}', [r])
        else:
            r = self.v.request('1')
            r['user'], r['password'] = ('s', 'u' * (1 << 20)), ('s', 'p' * (8 << 20))
            self.ask('huge', w, 'Connect', 'a{sv}', [r])

    def strings(self):
        """Strings the bus must refuse (NUL inside, invalid UTF-8) and ones it carries."""
        w = self.conn()
        member, sig = self.r.choice([('GetNameServers', 's'), ('SetNameServers', 'sas'),
                                     ('Connect', 'a{sv}'), ('Echo', 'siii'),
                                     ('RestoreNameServers', 's')])
        bad = self.r.choice([b'zr0\0evil', b'\xff\xfe', b'\xc0\x80', b'\xed\xa0\x80',
                             b'zr\x80', b'\0', b'10.200.0.53\0\n'])
        carried = self.r.choice(['zr0\n', 'a\nb', '\n' * 100, 'x' * 100000, '\r\n\t'])
        val = bad if self.r.random() < 0.5 else carried
        args = [self.value_for(t) for t in split_sig(sig)]
        if member == 'SetNameServers':
            args[1] = [val]
        elif member == 'Connect':
            args[0] = self.v.request('1')
            args[0][self.r.choice(['server', 'password', 'entry'])] = ('s', val)
        else:
            args[0] = val
        self.ask('strings', w, member, sig, args)

    def unknown(self):
        w = self.conn()
        k = self.r.randrange(8)
        member = self.r.choice(list(METHODS))
        if k == 0:
            self.ask('unknown', w, member, METHODS[member], self.args_for(w, member),
                     path=self.r.choice(['/', '/org', '/org/zenrun', '/org/zenrun/Helper1/x',
                                         '/org/zenrun/Helper2']))
        elif k == 1:
            self.ask('unknown', w, member, METHODS[member], self.args_for(w, member),
                     iface=self.r.choice(['org.zenrun.Helper2', 'org.freedesktop.DBus',
                                          'org.zenrun.Helper1.Error', 'a.b', None]))
        elif k == 2:
            self.ask('unknown', w, self.r.choice(['Quit', 'deleteLater', 'destroyed',
                                                  'undoAll', 'cleanUpLeftovers', 'clientGone',
                                                  'StateChanged', 'x' * 255, 'version']), '', [])
        elif k == 3:
            iface = 'org.freedesktop.DBus.Properties'
            choice = self.r.randrange(3)
            if choice == 0:
                self.ask('unknown', w, 'Get', 'ss', [self.r.choice([IFACE, '', 'x']),
                                                     self.r.choice(['objectName', 'x', ''])],
                         iface=iface)
            elif choice == 1:
                self.ask('unknown', w, 'Set', 'ssv', [self.r.choice([IFACE, '']),
                                                      self.r.choice(['objectName', 'x']),
                                                      ('s', 'pwned')], iface=iface)
            else:
                self.ask('unknown', w, 'GetAll', 's', [self.r.choice([IFACE, ''])], iface=iface)
        elif k == 4:
            self.ask('unknown', w, 'Introspect', '', [],
                     iface='org.freedesktop.DBus.Introspectable',
                     path=self.r.choice(['/', '/org', PATH, '/x']))
        elif k == 5:
            self.ask('unknown', w, self.r.choice(['Ping', 'GetMachineId', 'Pong']), '', [],
                     iface='org.freedesktop.DBus.Peer')
        elif k == 6:
            # The helper's interface on a name that is not the helper's.
            self.stats['unknown']['sent'] += 1
            try:
                serial = w.call(self.r.choice([':1.9999', 'org.zenrun.Helper2']), PATH, IFACE,
                                'Version')
                self.tally('unknown', w.wait(serial, REPLY_WAIT), 'elsewhere')
            except Dropped:
                self.stats['unknown']['dropped'] += 1
                self.drop(w)
        else:
            # A call whose SENDER field names another client, and one that asks for no reply.
            extra = [(7, ('s', self.r.choice([':1.1', ':1.2', 'org.zenrun.Helper1'])))]
            self.ask('unknown', w, 'Version', '', [], extra=extra)

    def vanish(self):
        """A call, then the caller leaves before its answer: it calls on behalf of a name that
        has left the bus by the time the helper (or polkit) gets to it."""
        w = Wire(self.bus_path)
        member = self.r.choice(['AddRoutes', 'SetNameServers', 'Connect', 'Echo', 'Version',
                                'GetRouteTable', 'RestoreNameServers', 'CancelPending',
                                'PrepareL2tp', 'Disconnect'])
        args = self.args_for(w, member)
        n = 1 + (self.r.random() < 0.3)
        try:
            w.call(SERVICE, PATH, IFACE, member, METHODS[member], args)
            if n == 2:
                w.call(SERVICE, PATH, IFACE, 'Version')
        except Dropped:
            pass
        self.stats['vanish']['sent'] += n
        self.stats['vanish']['unanswered'] += n
        if self.r.random() < 0.5:
            time.sleep(self.r.random() * 0.005)
        w.close()

    def state(self):
        """A client that leaves what it made behind: routes, an entry, a link, DNS servers."""
        w = Wire(self.bus_path)
        name = str(self.r.randrange(10 ** 8, 10 ** 9))
        steps = [('AddRoutes', [block([self.v.route(good=True) for _ in range(3)])]),
                 ('SetNameServers', [self.r.choice(['zr0', 'zr1']), self.v.servers(True)])]
        if self.r.random() < 0.3:
            steps.insert(1, ('Connect', [self.v.request(name, good=True)]))
        steps = steps[:self.r.randrange(1, len(steps) + 1)]
        for member, args in steps:
            reply = self.ask('state', w, member, METHODS[member], args)
            if reply is None:
                return
            if member == 'Connect' and reply['type'] == METHOD_RETURN:
                link = string_at(reply['body'], 0)
                if link != '/':
                    w.links.append(link)
                    if self.r.random() < 0.5:
                        time.sleep(self.r.random() * 0.5)  # the link comes up meanwhile
        if w.links and self.r.random() < 0.5:
            # It hangs up and leaves while the helper waits for the link to end.
            w.call(SERVICE, PATH, IFACE, 'Disconnect', 'o', [w.links[0]])
            self.stats['state']['sent'] += 1
            self.stats['state']['unanswered'] += 1
        elif self.r.random() < 0.3:
            self.ask('state', w, 'Disconnect', 'o', [self.v.link(w.links)])
        w.close()

    def forged(self):
        """Signals and replies the helper did not ask for."""
        w = self.conn()
        self.stats['forged']['sent'] += 1
        names = self.bus_names(w)
        victim = self.r.choice(names) if names else ':1.1'
        k = self.r.randrange(4)
        try:
            if k == 0:
                # "The client left": its changes must not be undone on the word of another.
                body = marshal('sss', [victim, victim, ''])
                fields = fields_of(self.r.choice([SERVICE, None]), '/org/freedesktop/DBus',
                                   'org.freedesktop.DBus', 'NameOwnerChanged')
                w.send(message(SIGNAL, w.next_serial(), fields, 'sss', body=body))
            elif k == 1:
                # polkit's "yes" from someone else.
                fields = [(5, ('u', self.r.randrange(1, 2000))), (6, ('s', SERVICE))]
                body = marshal('(bba{ss})', [(True, False, {})])
                w.send(message(METHOD_RETURN, w.next_serial(), fields, '(bba{ss})', body=body))
            elif k == 2:
                fields = [(4, ('s', 'org.freedesktop.DBus.Error.NoReply')),
                          (5, ('u', self.r.randrange(1, 2000))), (6, ('s', SERVICE))]
                w.send(message(ERROR, w.next_serial(), fields, 's', body=marshal('s', ['x'])))
            else:
                fields = fields_of(SERVICE, PATH + '/link/e202612121', IFACE + '.Link',
                                   'StateChanged')
                w.send(message(SIGNAL, w.next_serial(), fields, 'qs',
                               body=marshal('qs', [8193, 'forged'])))
            # The next call on the same connection is answered as usual.
            serial = w.call(SERVICE, PATH, IFACE, 'Version')
            reply = w.wait(serial, REPLY_WAIT)
            self.tally('forged', reply, 'after forged %d' % k)
        except Dropped:
            self.stats['forged']['dropped'] += 1
            self.drop(w)

    def bus_names(self, w):
        try:
            serial = w.call('org.freedesktop.DBus', '/org/freedesktop/DBus',
                            'org.freedesktop.DBus', 'ListNames')
            reply = w.wait(serial, 10)
        except Dropped:
            return []
        if not reply or reply['type'] != METHOD_RETURN:
            return []
        body, names, off = reply['body'], [], 4
        end = 4 + struct.unpack_from('<I', body, 0)[0]
        while off < end:
            off += -off % 4
            n = struct.unpack_from('<I', body, off)[0]
            names.append(body[off + 4:off + 4 + n].decode())
            off += 4 + n + 1
        return [n for n in names if n.startswith(':')]

    def burst(self):
        """Many calls at once on one connection, the answers read afterwards."""
        w = self.conn()
        serials = []
        n = self.r.randrange(10, 60)
        try:
            for _ in range(n):
                member = self.r.choice(['Version', 'GetRouteTable', 'GetDialUpHost',
                                        'ListAdapters', 'GetCounters', 'CheckDialUp',
                                        'GetInterfaceFor', 'Echo', 'GetNameServers'])
                args = self.args_for(w, member)
                if member == 'Echo':
                    args[3] = min(args[3], 300) if args[3] > 0 else args[3]
                serials.append((w.call(SERVICE, PATH, IFACE, member, METHODS[member], args),
                                member))
                self.stats['burst']['sent'] += 1
            for serial, member in serials:
                self.tally('burst', w.wait(serial, REPLY_WAIT), member)
        except Dropped:
            self.stats['burst']['dropped'] += 1
            self.drop(w)

    def run(self):
        weights = {'valid': 40, 'wrongsig': 12, 'huge': 1, 'strings': 8, 'unknown': 10,
                   'vanish': 8, 'state': 3, 'forged': 4, 'burst': 1}
        # HOSTILE_CLASSES=a,b narrows the storm to those classes, to find which one shows a fault.
        only = [c for c in os.environ.get('HOSTILE_CLASSES', '').split(',') if c]
        classes = [c for c in weights if not only or c in only]
        total = 0
        while total < self.calls:
            cls = self.r.choices(classes, [weights[c] for c in classes])[0]
            getattr(self, cls)()
            total = sum(s['sent'] for s in self.stats.values())
        for w in list(self.conns):
            self.drop(w)
        return {'calls': total, 'classes': self.stats, 'hung': self.hung[:20]}


def repeated_routes(route, n):
    """The body of a route block with `n` times the same route."""
    items = struct.pack('<IIIiiii', *route) * n
    return struct.pack('<I', len(items)) + items


def repeated_servers(n):
    """The body of (s 'zr0', as [10.200.0.53] * n)."""
    one = marshal('s', ['10.200.0.53'])  # 16 bytes: stays aligned
    return marshal('s', ['zr0']) + struct.pack('<I', 16 * n) + one * n


def default_ifindex(body):
    # A route block: the interface of the default route (mask 0).
    end = 4 + struct.unpack_from('<I', body, 0)[0]
    for off in range(4, end, 28):
        dest, mask, hop, ifx = struct.unpack_from('<IIIi', body, off)
        if mask == 0:
            return ifx
    return 1


def run_delay_ms(pids):
    """How long each process has waited for a CPU so far (ms), from /proc/PID/schedstat;
    0 for one that is gone or a kernel without scheduler statistics."""
    out = []
    for pid in pids:
        try:
            with open('/proc/%s/schedstat' % pid) as f:
                out.append(int(f.read().split()[1]) / 1e6)
        except (OSError, IndexError, ValueError):
            out.append(0.0)
    return out


def live(bus_path, report, stopfile, helper_pid='self', bus_pid='self'):
    """Calls Version every 100 ms. A call is late when the helper took over a second of its
    own: the time the helper, the bus daemon or this process spent waiting for a CPU on a
    loaded machine is not the helper's doing and is taken off (the helper and the bus daemon
    hand the call on one after the other, so the longer of their two waits counts). A call
    over LIVE_CEILING_MS is late whatever the machine did."""
    w = Wire(bus_path)
    worst, worst_own, samples, late = 0.0, 0.0, 0, 0
    pids = [helper_pid, bus_pid, 'self']
    while not os.path.exists(stopfile):
        before = run_delay_ms(pids)
        t = time.monotonic()
        serial = w.call(SERVICE, PATH, IFACE, 'Version')
        reply = w.wait(serial, 30)
        ms = (time.monotonic() - t) * 1000
        waited = [a - b for a, b in zip(run_delay_ms(pids), before)]
        own = max(0.0, ms - max(waited[0], waited[1]) - waited[2])
        samples += 1
        if reply is None or reply['type'] != METHOD_RETURN:
            late += 1
            ms = own = 30000.0
        elif own > 1000 or ms > LIVE_CEILING_MS:
            late += 1
        worst = max(worst, ms)
        worst_own = max(worst_own, own)
        with open(report + '.tmp', 'w') as f:
            json.dump({'samples': samples, 'worst_ms': round(worst, 1),
                       'worst_own_ms': round(worst_own, 1), 'late': late}, f)
        os.replace(report + '.tmp', report)
        time.sleep(0.1)


def dns_order(bus_path):
    """Two clients change an adapter's DNS servers one after the other and leave in the order
    they came: what the second kept as "before" is the first one's servers, never the system's
    own, and the system's own must come back all the same."""
    first, second = Wire(bus_path), Wire(bus_path)
    for w, server in ((first, '10.200.0.61'), (second, '10.200.0.62')):
        reply = w.wait(w.call(SERVICE, PATH, IFACE, 'SetNameServers', 'sas', ['zr0', [server]]),
                       REPLY_WAIT)
        if not reply or reply['type'] != METHOD_RETURN:
            sys.exit('SetNameServers was not done: %r' % (reply and reply.get('error')))
    first.close()
    time.sleep(0.5)
    second.close()


def hangup_leave(bus_path):
    """A client dials, then hangs up and leaves the bus while the helper waits for the link to
    end; a few times, leaving sooner or later."""
    for leave_after in (0.05, 0.3, 0.6):
        dial_hangup_leave(bus_path, leave_after)


def dial_hangup_leave(bus_path, leave_after):
    w = Wire(bus_path)
    request = Values(random.Random(0), 0).request('202612139', good=True)
    reply = w.wait(w.call(SERVICE, PATH, IFACE, 'Connect', 'a{sv}', [request]), REPLY_WAIT)
    link = string_at(reply['body'], 0) if reply and reply['type'] == METHOD_RETURN else '/'
    if link == '/':
        sys.exit('Connect was not done: %r' % (reply and (reply.get('error'), reply['body'])))
    # The link object tells its owner: StateChanged(q 0x2000) when it is up.
    up = w.wait_signal(lambda m: m.get(1) == link and m.get(3) == 'StateChanged' and
                       struct.unpack_from('<H', m['body'])[0] == 0x2000, 20)
    if up is None:
        sys.exit('the link did not come up')
    w.call(SERVICE, PATH, IFACE, 'Disconnect', 'o', [link])
    time.sleep(leave_after)  # polkit has answered; the helper waits for pppd to end
    w.close()


def echo_flood(bus_path):
    """As many echoes waiting at once as the helper runs threads for (each client's cap and
    rate allow 50), to an address of the helper's LAN that no one holds, and the storm's
    largest lists: the warm-up brings the helper to the size it keeps before it is measured."""
    clients = [Wire(bus_path) for _ in range(6)]
    for w in clients:
        w.pending = [w.call(SERVICE, PATH, IFACE, 'Echo', 'siii', ['10.200.0.77', 32, 64, 500])
                     for _ in range(50)]
    for w in clients:
        for serial in w.pending:
            w.wait(serial, REPLY_WAIT)
        w.close()
    # The largest lists of strings the storm sends: the helper's heap takes its size from them
    # once (some 10 MB), and keeps it for the next.
    w = Wire(bus_path)
    for n in (200000, 200000):
        w.wait(w.call(SERVICE, PATH, IFACE, 'SetNameServers', 'sas', [], body=repeated_servers(n)),
               REPLY_WAIT)
    w.close()


def main():
    if sys.argv[1] == 'live':
        live(*sys.argv[2:7])
        return
    if sys.argv[1] == 'dnsorder':
        dns_order(sys.argv[2])
        return
    if sys.argv[1] == 'flood':
        echo_flood(sys.argv[2])
        return
    if sys.argv[1] == 'hangupleave':
        hangup_leave(sys.argv[2])
        return
    _, _, bus_path, seed, calls, role, report = sys.argv
    started = time.monotonic()
    out = Storm(bus_path, seed, int(calls), role).run()
    out['seconds'] = round(time.monotonic() - started, 1)
    with open(report, 'w') as f:
        json.dump(out, f, indent=1)


if __name__ == '__main__':
    main()
