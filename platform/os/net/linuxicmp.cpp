/*
 * Sends IPv4 ICMP echo requests over one socket that every caller shares, and matches the replies
 * on a single receiving thread. open() lazily creates a datagram ICMP socket, falling back to a
 * raw one, plus an eventfd that wakes the thread. send() registers a Pending under a free sequence
 * number in pending_ before sending. echo() then blocks on that Pending's condition variable.
 * startEcho() instead hands a heap Pending to the receiving thread, which runs its callback on a
 * reply or at its deadline in deadlines_. mu_ guards pending_, deadlines_, quit_ and each
 * Pending's fields.
 */
#include "platform/os/net/linuxicmp.h"

#include <arpa/inet.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace zenrun {

namespace {

constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kEchoReply = 0;
// 65507 is the largest payload an IPv4 datagram can carry after its 8-byte transport header. The
// 8-byte ICMP header is taken from that.
constexpr int kMaxPayload = 65507 - 8;

// Uses real time because the kernel's SO_TIMESTAMPNS receive stamps are real time, and the round
// trip is rxNs minus txNs.
std::int64_t realtimeNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// Computes the one's-complement sum of big-endian 16-bit words, pads an odd last byte with zero,
// folds the carries and inverts the result. Example: bytes 08 00 00 00 sum to 0x0800, giving
// 0xF7FF. It is called while the checksum bytes are still zero.
std::uint16_t checksum(const unsigned char* data, std::size_t len) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < len; i += 2) sum += (std::uint32_t{data[i]} << 8) | data[i + 1];
    if (len & 1) sum += std::uint32_t{data[len - 1]} << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::uint16_t read16(const unsigned char* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

}  // namespace

// One request waiting for its reply: on the stack of the thread that waits in echo(), or,
// started by startEcho(), on the heap until the receiving thread ends it.
struct LinuxIcmp::Pending {
    // Compared with the source address of each reply.
    std::uint32_t dst = 0;  // network order
    std::uint16_t seq = 0;
    // txNs and rxNs are real-time nanoseconds, written under mu_.
    std::int64_t txNs = 0;
    std::int64_t rxNs = 0;
    bool done = false;
    std::condition_variable cv;
    // Started requests only.
    std::function<void(const EchoReply&)> onReply;
    // The steady start is the point from which the timeout is measured.
    std::chrono::steady_clock::time_point start;
    int timeoutMs = 0;
    // Points at this request's entry in deadlines_, or is deadlines_.end() while it is not
    // registered there.
    std::multimap<std::int64_t, std::uint16_t>::iterator deadline;
};

namespace {
// Nanoseconds on the steady clock, used as the keys of deadlines_.
std::int64_t steadyNs(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}
}  // namespace

LinuxIcmp::LinuxIcmp() = default;

// The eventfd write makes poll return so the thread can read quit_ and exit. After the join, no
// other thread touches pending_.
LinuxIcmp::~LinuxIcmp() {
    if (receiver_.joinable()) {
        {
            std::lock_guard lock(mu_);
            quit_ = true;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
        receiver_.join();
    }
    // Started requests still waiting are dropped unanswered: their callers are gone too.
    for (auto& [seq, p] : pending_)
        if (p->onReply) delete p;
    if (fd_ >= 0) ::close(fd_);
    if (wake_ >= 0) ::close(wake_);
}

// openMu_ makes this run once; later calls return true. A datagram socket is tried first when
// allowed, and the raw socket is the fallback.
bool LinuxIcmp::open(bool allowDatagram) {
    std::lock_guard lock(openMu_);
    if (fd_ >= 0) return true;
    int fd = -1;
    Mode mode = Mode::Datagram;
    if (allowDatagram) fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        mode = Mode::Raw;
    }
    if (fd < 0) return false;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    if (mode == Mode::Datagram) {
        // The kernel owns the identifier of a datagram socket: bind to learn it.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        socklen_t len = sizeof local;
        // Binding to port 0 and reading it back yields the identifier the kernel gives this
        // socket.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) {
            ::close(fd);
            return false;
        }
        ident_ = ntohs(local.sin_port);
    } else {
        // Only echo replies reach a raw socket; the rest of the host's ICMP stays away.
        icmp_filter filter{};
        // A set bit blocks that ICMP type, so every type except echo reply is blocked.
        filter.data = ~(1U << ICMP_ECHOREPLY);
        ::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
        // Mixes randomness with the pid so our replies differ from those of other pingers on the
        // host.
        ident_ =
            static_cast<std::uint16_t>(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        ::close(fd);
        return false;
    }
    // These fields are set before the thread starts, so the thread sees them.
    fd_ = fd;
    wake_ = wake;
    mode_ = mode;
    receiver_ = std::thread([this] { receiveLoop(); });
    return true;
}

bool LinuxIcmp::send(Pending& p, const QString& address, int payloadBytes, int ttl,
                     EchoReply& failed) {
    // Only unreachable-network errors below turn this into NoAnswer. Other failures leave it a
    // default EchoReply.
    failed = EchoReply{};
    in_addr dst{};
    const QByteArray a = address.trimmed().toLatin1();
    if (inet_pton(AF_INET, a.constData(), &dst) != 1) return false;
    // Payload must be 0..kMaxPayload bytes and the TTL 1..255.
    if (payloadBytes < 0 || payloadBytes > kMaxPayload || ttl < 1 || ttl > 255) return false;
    if (!open()) return false;

    p.dst = dst.s_addr;
    {
        std::lock_guard lock(mu_);
        // Takes the next sequence number, skipping any still in use by a waiting request.
        do {
            p.seq = nextSeq_++;
        } while (pending_.count(p.seq) != 0);
        // Registered before sending, so even an immediate reply finds its request.
        pending_[p.seq] = &p;
    }
    const std::uint16_t seq = p.seq;

    std::vector<unsigned char> packet(8 + static_cast<std::size_t>(payloadBytes));
    packet[0] = kEchoRequest;
    packet[4] = static_cast<unsigned char>(ident_ >> 8);
    packet[5] = static_cast<unsigned char>(ident_);
    packet[6] = static_cast<unsigned char>(seq >> 8);
    packet[7] = static_cast<unsigned char>(seq);
    // Each payload byte is the low eight bits of its offset: byte 8 is 8, byte 300 is 44.
    for (std::size_t i = 8; i < packet.size(); ++i) packet[i] = static_cast<unsigned char>(i);
    const std::uint16_t sum = checksum(packet.data(), packet.size());
    packet[2] = static_cast<unsigned char>(sum >> 8);
    packet[3] = static_cast<unsigned char>(sum);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = dst;
    iovec iov{packet.data(), packet.size()};
    // The time to live goes with this one request: other threads share the socket.
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_name = &to;
    msg.msg_namelen = sizeof to;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_TTL;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &ttl, sizeof ttl);

    p.start = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mu_);
        // Written under mu_ because finish() may read it on the receiving thread.
        p.txNs = realtimeNs();
    }
    if (::sendmsg(fd_, &msg, MSG_NOSIGNAL) < 0) {
        const int err = errno;
        {
            std::lock_guard lock(mu_);
            // Unregistered before reporting failure, so no reply can attach to it.
            pending_.erase(seq);
        }
        // A network the host cannot reach answers nothing, as a silent host does.
        if (err == ENETUNREACH || err == EHOSTUNREACH || err == EHOSTDOWN || err == ENETDOWN) {
            failed.status = EchoReply::NoAnswer;
            // An unreachable network is reported like a timeout, with rttMs equal to the timeout.
            failed.rttMs = p.timeoutMs;
        }
        return false;
    }
    return true;
}

EchoReply LinuxIcmp::echo(const QString& address, int payloadBytes, int ttl, int timeoutMs) {
    Pending p;
    // A negative timeout is clamped to 0.
    p.timeoutMs = std::max(timeoutMs, 0);
    EchoReply reply;
    if (!send(p, address, payloadBytes, ttl, reply)) return reply;

    std::unique_lock lock(mu_);
    // Waits until start plus the timeout; done is set by handleReply under mu_. Returns false on
    // timeout.
    const bool answered = p.cv.wait_until(lock, p.start + std::chrono::milliseconds(p.timeoutMs),
                                          [&] { return p.done; });
    // Erased under the lock before p, a stack object, goes out of scope, so the receiving thread
    // never reaches it afterwards.
    pending_.erase(p.seq);
    if (answered) {
        reply.status = EchoReply::Answered;
        // Kernel stamps can step backwards with real time, so negatives become 0. Division
        // truncates: 1.9 ms gives 1.
        reply.rttMs = static_cast<int>(std::max<std::int64_t>(p.rxNs - p.txNs, 0) / 1'000'000);
    } else {
        reply.status = EchoReply::NoAnswer;
        reply.rttMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - p.start)
                                           .count());
        // Never less than the timeout: with a 1000 ms timeout, waking at 1000.4 ms still reports
        // 1000.
        reply.rttMs = std::max(reply.rttMs, p.timeoutMs);
    }
    return reply;
}

bool LinuxIcmp::startEcho(const QString& address, int payloadBytes, int ttl, int timeoutMs,
                          std::function<void(const EchoReply&)> done) {
    // Returns true in every case. A failed send is reported through the callback on this thread
    // before returning.
    auto p = std::make_unique<Pending>();
    p->timeoutMs = std::max(timeoutMs, 0);
    p->onReply = std::move(done);
    p->deadline = deadlines_.end();  // none yet: a reply before it is left to this thread
    EchoReply failed;
    if (!send(*p, address, payloadBytes, ttl, failed)) {
        p->onReply(failed);
        return true;
    }
    bool earliest = false;
    {
        std::lock_guard lock(mu_);
        // A reply can arrive between send() and here. With deadline still end(), handleReply only
        // marked it done, so this thread erases it and runs its callback.
        if (p->done) {
            pending_.erase(p->seq);  // answered already
        } else {
            // Example: a start of 5e9 ns with a 200 ms timeout gives a due time of 5.2e9 ns.
            const std::int64_t due = steadyNs(p->start) + std::int64_t{p->timeoutMs} * 1'000'000;
            p->deadline = deadlines_.emplace(due, p->seq);
            // Equal keys go after existing ones, so the new entry is first only if its due time is
            // strictly the earliest.
            earliest = p->deadline == deadlines_.begin();
            // Ownership passes to the receiving thread through pending_ and deadlines_.
            p.release();  // the receiving thread ends it
        }
    }
    // p is still set only in the already-answered branch.
    if (p) {
        finish(p.get());
        return true;
    }
    // The receiving thread sleeps until the earliest deadline: tell it of an earlier one.
    if (earliest) {
        // The eventfd write wakes poll, so expire() recomputes waitMs.
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
    }
    return true;
}

// Runs a started request's callback with its reply; mu_ not held.
void LinuxIcmp::finish(Pending* p) {
    // Builds the reply the same way echo() does.
    EchoReply reply;
    if (p->done) {
        reply.status = EchoReply::Answered;
        reply.rttMs = static_cast<int>(std::max<std::int64_t>(p->rxNs - p->txNs, 0) / 1'000'000);
    } else {
        reply.status = EchoReply::NoAnswer;
        reply.rttMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - p->start)
                                           .count());
        reply.rttMs = std::max(reply.rttMs, p->timeoutMs);
    }
    p->onReply(reply);
}

// Called under mu_. It pops every due deadline and moves its Pending from pending_ to ended,
// skipping sequences no longer pending. It returns the milliseconds until the next deadline, or -1
// (wait forever) when none remain. Example: 2.3 ms away gives 3.
int LinuxIcmp::expire(std::vector<Pending*>& ended) {
    const std::int64_t now = steadyNs(std::chrono::steady_clock::now());
    while (!deadlines_.empty()) {
        const auto first = deadlines_.begin();
        if (first->first > now) {
            // Rounded up: waking a little early would only sleep again.
            return static_cast<int>((first->first - now + 999'999) / 1'000'000);
        }
        const auto it = pending_.find(first->second);
        deadlines_.erase(first);
        if (it == pending_.end()) continue;
        ended.push_back(it->second);
        pending_.erase(it);
    }
    return -1;
}

void LinuxIcmp::receiveLoop() {
    // Large enough for any IP datagram.
    std::vector<unsigned char> buf(65536);
    alignas(cmsghdr) unsigned char control[512];
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
    std::vector<Pending*> ended;
    int waitMs = -1;
    for (;;) {
        const int ready = ::poll(fds, 2, waitMs);
        // A poll error other than EINTR ends the thread.
        if (ready < 0 && errno != EINTR) return;
        if (ready > 0 && fds[1].revents) {
            std::uint64_t count = 0;
            // Reading resets the eventfd counter, so several wakes collapse into one.
            [[maybe_unused]] const auto n = ::read(wake_, &count, sizeof count);
            std::lock_guard lock(mu_);
            if (quit_) return;
        }
        // Drains every queued datagram until recvmsg fails with no more data.
        for (; ready > 0 && fds[0].revents;) {
            sockaddr_in from{};
            iovec iov{buf.data(), buf.size()};
            msghdr msg{};
            msg.msg_name = &from;
            msg.msg_namelen = sizeof from;
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(fd_, &msg, MSG_DONTWAIT);
            if (n < 0) break;
            std::int64_t rxNs = 0;
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec ts{};
                    std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
                    rxNs = std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
                }
            }
            // Falls back to the current time when the kernel gave no timestamp.
            if (rxNs == 0) rxNs = realtimeNs();
            const unsigned char* icmp = buf.data();
            std::size_t len = static_cast<std::size_t>(n);
            if (mode_ == Mode::Raw) {
                // A raw socket hands over the IP header too.
                if (len < 20) continue;
                // IHL counts 32-bit words in the low nibble: 0x45 gives 5*4 = 20 bytes.
                const std::size_t ihl = std::size_t{static_cast<unsigned char>(icmp[0] & 0x0F)} * 4;
                if (ihl < 20 || len < ihl) continue;
                icmp += ihl;
                len -= ihl;
            }
            handleReply(icmp, len, from.sin_addr.s_addr, rxNs, ended);
        }
        // Started requests answered just now or out of time: their callbacks run here, with
        // no lock held (a callback may start the next request). Callbacks take time: what
        // fell due meanwhile goes in the next round, without a wait.
        do {
            {
                std::lock_guard lock(mu_);
                // waitMs is recomputed each round, so a deadline added by startEcho is seen after
                // its wake.
                waitMs = expire(ended);
            }
            for (Pending* p : ended) {
                finish(p);
                // Heap Pendings are deleted after their callback.
                delete p;
            }
        } while (std::exchange(ended, {}).size() > 0);
    }
}

void LinuxIcmp::handleReply(const unsigned char* icmp, std::size_t len, std::uint32_t from,
                            std::int64_t rxNs, std::vector<Pending*>& ended) {
    // Needs at least the 8-byte header, echo-reply type and code 0.
    if (len < 8 || icmp[0] != kEchoReply || icmp[1] != 0) return;
    // A datagram socket only ever sees its own identifier; the kernel rewrites it.
    if (mode_ == Mode::Raw && read16(icmp + 4) != ident_) return;
    const std::uint16_t seq = read16(icmp + 6);
    std::lock_guard lock(mu_);
    const auto it = pending_.find(seq);
    // Ignores replies to an unknown sequence, to one already answered, or from an address other
    // than the one asked.
    if (it == pending_.end() || it->second->done || it->second->dst != from) return;
    Pending* p = it->second;
    p->rxNs = rxNs;
    p->done = true;
    if (!p->onReply) {
        p->cv.notify_one();  // its caller waits in echo()
    } else if (p->deadline != deadlines_.end()) {
        deadlines_.erase(p->deadline);
        pending_.erase(it);
        ended.push_back(p);
    }  // else startEcho() is still registering it and sees it answered
}

}  // namespace zenrun
