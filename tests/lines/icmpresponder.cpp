// A stand-in network for the latency tests: owns a TUN device in the test's network
// namespace and answers the echo requests routed to it, each address after the delay the test
// chose, or never. Every request is logged with its arrival time (CLOCK_MONOTONIC ns).
//
//   zenrun-icmp-responder --tun NAME --log FILE [--default MS] [ADDRESS=MS[/N] ...]
//
// MS -1 means silent; addresses not listed use --default (silent unless given). With /N the
// address leaves every Nth request unanswered (the Nth, the 2Nth ...): a loss of 1/N. Prints
// "ready" once the device exists; ends on SIGTERM.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <queue>
#include <string>
#include <vector>

namespace {

// Set only by the SIGTERM and SIGINT handler and tested once per loop turn; because the handler is
// installed without SA_RESTART, ppoll returns early with EINTR and the loop sees the flag without
// waiting out its time-out.
volatile sig_atomic_t stopping = 0;

// Monotonic nanoseconds, the clock of both the log lines and the reply due times; 3 s and 5 ns
// gives 3000000005.
std::int64_t nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// The Internet checksum of IPv4 and ICMP: bytes are summed as big-endian 16-bit words, an odd last
// byte is padded with a zero low byte, carries are folded back until the sum fits in 16 bits, and
// the complement is returned. The caller must zero the checksum field before summing.
std::uint16_t checksum(const unsigned char* data, std::size_t len) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < len; i += 2) sum += (std::uint32_t{data[i]} << 8) | data[i + 1];
    if (len & 1) sum += std::uint32_t{data[len - 1]} << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// Big-endian store: 0x1234 puts 0x12 in p[0] and 0x34 in p[1].
void put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

// With std::greater, operator> turns the priority queue into a min-heap, so top() is always the
// reply due soonest.
struct Reply {
    std::int64_t due;
    std::vector<unsigned char> packet;
    bool operator>(const Reply& o) const { return due > o.due; }
};

}  // namespace

int main(int argc, char** argv) {
    std::string tun = "zrtun0";
    std::string logPath;
    long defaultMs = -1;
    // Keyed by s_addr as inet_pton leaves it, in network order, the same raw form as the
    // destination copied out of each packet, so lookups need no conversion; seen counts requests
    // per address for the drop rule.
    std::map<std::uint32_t, long> delays;
    std::map<std::uint32_t, long> dropEvery;
    std::map<std::uint32_t, long> seen;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--tun" && i + 1 < argc) {
            tun = argv[++i];
        } else if (a == "--log" && i + 1 < argc) {
            logPath = argv[++i];
        } else if (a == "--default" && i + 1 < argc) {
            defaultMs = std::strtol(argv[++i], nullptr, 10);
        } else {
            const auto eq = a.find('=');
            in_addr addr{};
            if (eq == std::string::npos ||
                inet_pton(AF_INET, a.substr(0, eq).c_str(), &addr) != 1) {
                std::fprintf(stderr, "responder: bad argument %s\n", a.c_str());
                return 2;
            }
            char* end = nullptr;
            delays[addr.s_addr] = std::strtol(a.c_str() + eq + 1, &end, 10);
            if (end && *end == '/') dropEvery[addr.s_addr] = std::strtol(end + 1, nullptr, 10);
        }
    }
    // Without --log, or if the file cannot be opened, log stays null and nothing is logged.
    FILE* log = logPath.empty() ? nullptr : std::fopen(logPath.c_str(), "w");

    const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::perror("responder: /dev/net/tun");
        return 1;
    }
    ifreq ifr{};
    // IFF_NO_PI makes every read and write a bare IP packet with no packet-information prefix, so
    // buf begins at the IPv4 header.
    ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(ifr.ifr_name, tun.c_str(), IFNAMSIZ - 1);
    if (::ioctl(fd, TUNSETIFF, &ifr) < 0) {
        std::perror("responder: TUNSETIFF");
        return 1;
    }
    // Answers should leave when they are due even on a busy machine.
    sched_param sp{};
    sp.sched_priority = 10;
    // The result is ignored: without the privilege the responder keeps normal scheduling.
    sched_setscheduler(0, SCHED_FIFO, &sp);

    struct sigaction sa {};
    sa.sa_handler = [](int) { stopping = 1; };
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // IcmpNetns waits for this word on the pipe; the flush is needed because a piped stdout is
    // fully buffered.
    std::printf("ready\n");
    std::fflush(stdout);

    std::priority_queue<Reply, std::vector<Reply>, std::greater<>> replies;
    std::vector<unsigned char> buf(65536);
    while (!stopping) {
        // With nothing queued, wake every second to look at stopping; otherwise sleep until the
        // earliest due time, clamped at zero when overdue: 2.5 s ahead becomes {2, 500000000}.
        timespec timeout{1, 0};
        if (!replies.empty()) {
            const std::int64_t wait = std::max<std::int64_t>(replies.top().due - nowNs(), 0);
            timeout = {static_cast<time_t>(wait / 1'000'000'000),
                       static_cast<long>(wait % 1'000'000'000)};
        }
        pollfd p{fd, POLLIN, 0};
        const int r = ::ppoll(&p, 1, &timeout, nullptr);
        // EINTR falls through so the loop re-tests stopping; any other error ends the loop.
        if (r < 0 && errno != EINTR) break;
        // Due replies go out before the next request is read, so a burst of arrivals cannot hold
        // back a reply whose time has come.
        while (!replies.empty() && replies.top().due <= nowNs()) {
            const Reply& reply = replies.top();
            [[maybe_unused]] const auto n = ::write(fd, reply.packet.data(), reply.packet.size());
            replies.pop();
        }
        if (r <= 0 || !(p.revents & POLLIN)) continue;
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        const std::int64_t arrived = nowNs();
        // The arrival time is taken straight after the read; anything shorter than a minimal
        // 20-byte IPv4 header is dropped.
        if (n < 20) continue;
        unsigned char* ip = buf.data();
        // The header length is in 32-bit words: 0x45 gives 20 bytes.
        const std::size_t ihl = std::size_t{static_cast<unsigned char>(ip[0] & 0x0F)} * 4;
        // Only IPv4 (version 4) carrying ICMP (protocol 1) with room for the 8-byte ICMP header
        // goes on.
        if ((ip[0] >> 4) != 4 || ip[9] != 1 || static_cast<std::size_t>(n) < ihl + 8) continue;
        unsigned char* icmp = ip + ihl;
        // Type 8 is an echo request; every other ICMP type is ignored.
        if (icmp[0] != 8) continue;
        std::uint32_t src = 0, dst = 0;
        std::memcpy(&src, ip + 12, 4);
        std::memcpy(&dst, ip + 16, 4);
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &dst, text, sizeof text);
        // Each line is "ns address seq", the three fields IcmpNetns::arrivals splits on; it is
        // written before the silent and drop checks so unanswered requests are logged too, and
        // flushed so the test can read it while the responder runs.
        if (log) {
            std::fprintf(log, "%lld %s %u\n", static_cast<long long>(arrived), text,
                         (unsigned{icmp[6]} << 8) | icmp[7]);
            std::fflush(log);
        }
        const auto it = delays.find(dst);
        const long delay = it == delays.end() ? defaultMs : it->second;
        if (delay < 0) continue;
        // seen only counts for a positive N: with N = 3, requests 1 and 2 are answered, 3 dropped,
        // 4 and 5 answered, 6 dropped.
        if (const auto d = dropEvery.find(dst);
            d != dropEvery.end() && d->second > 0 && ++seen[dst] % d->second == 0)
            continue;
        // A delay of 250 ms adds 250000000 ns; the whole packet is copied, so identifier, sequence
        // and payload are echoed unchanged.
        Reply reply{arrived + delay * 1'000'000, std::vector<unsigned char>(ip, ip + n)};
        unsigned char* rip = reply.packet.data();
        // Addresses are swapped, TTL set to 64, and the header checksum is recomputed over ihl
        // bytes after zeroing its field.
        std::memcpy(rip + 12, &dst, 4);
        std::memcpy(rip + 16, &src, 4);
        rip[8] = 64;
        put16(rip + 10, 0);
        put16(rip + 10, checksum(rip, ihl));
        unsigned char* ricmp = rip + ihl;
        // Type 0 is an echo reply; its checksum covers the whole ICMP message, header and payload.
        ricmp[0] = 0;
        put16(ricmp + 2, 0);
        put16(ricmp + 2, checksum(ricmp, static_cast<std::size_t>(n) - ihl));
        replies.push(std::move(reply));
    }
    // Replies still queued when stopping is set are never sent.
    if (log) std::fclose(log);
    return 0;
}
