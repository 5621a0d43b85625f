#include "helper/selflimits.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace zenrun::selflimits {

namespace {

constexpr std::uint64_t bit(int cap) {
    return std::uint64_t{1} << cap;
}

// The work needs these three (the unit's comment says which of it needs which). Writing our
// files needs none: every file and folder we write (/run/zenrun, /var/lib/zenrun, our peers
// files, the resolver file) belongs to uid 0 and lets its owner write, so neither
// CAP_DAC_OVERRIDE nor CAP_FOWNER comes into it, and the resolver file is rewritten in place,
// so keeping its owner needs no CAP_CHOWN. A folder or file that root does not own is then
// refused rather than written, which is what the service unit does too.
constexpr std::uint64_t kKept = bit(CAP_NET_ADMIN) | bit(CAP_NET_RAW) | bit(CAP_NET_BIND_SERVICE);

struct Sets {
    std::uint64_t effective = 0;
    std::uint64_t permitted = 0;
    std::uint64_t inheritable = 0;
};

// glibc has no wrapper for capget/capset; libcap would add a run-time library for two calls.
bool readSets(Sets& s) {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &head, data) != 0) return false;
    const auto join = [](std::uint32_t low, std::uint32_t high) {
        return low | std::uint64_t{high} << 32;
    };
    s.effective = join(data[0].effective, data[1].effective);
    s.permitted = join(data[0].permitted, data[1].permitted);
    s.inheritable = join(data[0].inheritable, data[1].inheritable);
    return true;
}

bool writeSets(const Sets& s) {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i) {
        data[i].effective = static_cast<std::uint32_t>(s.effective >> (32 * i));
        data[i].permitted = static_cast<std::uint32_t>(s.permitted >> (32 * i));
        data[i].inheritable = static_cast<std::uint32_t>(s.inheritable >> (32 * i));
    }
    return ::syscall(SYS_capset, &head, data) == 0;
}

// Up to the last capability the running kernel knows: past it the read fails.
std::uint64_t boundingSet() {
    std::uint64_t set = 0;
    for (int cap = 0; cap < 64; ++cap) {
        const int held = ::prctl(PR_CAPBSET_READ, cap, 0, 0, 0);
        if (held < 0) break;
        if (held == 1) set |= bit(cap);
    }
    return set;
}

bool anyAmbient() {
    for (int cap = 0; cap < 64; ++cap) {
        const int held = ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, cap, 0, 0);
        if (held < 0) break;
        if (held == 1) return true;
    }
    return false;
}

// errno is read before anything else may change it.
QString failed(const QString& what, int err = errno) {
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
}

}  // namespace

QString limitCapabilities() {
    Sets now;
    if (!readSets(now)) return failed(QStringLiteral("cannot read the capabilities"));
    const std::uint64_t bounding = boundingSet();
    if (((now.effective | now.permitted | now.inheritable | bounding) & ~kKept) != 0 ||
        anyAmbient()) {
        // The bounding set first, while CAP_SETPCAP is still effective: it is what the kernel
        // fills the permitted set of a program root starts (pppd) from. Without CAP_SETPCAP it
        // stays as it is, and no_new_privs below keeps such a program to our permitted set.
        for (int cap = 0; cap < 64; ++cap)
            if ((bounding & ~kKept & bit(cap)) != 0) ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
        ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
        Sets kept;
        kept.permitted = now.permitted & kKept;
        kept.effective = kept.permitted;
        if (!writeSets(kept)) return failed(QStringLiteral("cannot drop capabilities"));
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return failed(QStringLiteral("cannot set no_new_privs"));
    Sets after;
    if (!readSets(after)) return failed(QStringLiteral("cannot read the capabilities"));
    if (((after.effective | after.permitted | after.inheritable) & ~kKept) != 0 || anyAmbient())
        return QStringLiteral("capabilities beyond the network ones are still held");
    return {};
}

QString privateFolder(const QString& path) {
    if (!QDir().mkpath(path)) return QStringLiteral("cannot create ") + path;
    if (::chmod(QFile::encodeName(path).constData(), 0700) != 0)
        return failed(QStringLiteral("cannot close ") + path);
    return {};
}

PidFile::~PidFile() {
    if (fd_ < 0) return;
    // Removed while still locked: a helper starting meanwhile finds its file gone and makes
    // one of its own.
    ::unlink(path_.constData());
    ::close(fd_);
}

QString PidFile::take(const QString& path) {
    path_ = QFile::encodeName(path);
    // A few rounds at most: each one lost means another helper removed the file at its exit.
    for (int round = 0; round < 5; ++round) {
        const int fd = ::open(path_.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return failed(QStringLiteral("cannot open ") + path);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                return QStringLiteral("another zenrun-helperd runs (%1 is locked)").arg(path);
            return failed(QStringLiteral("cannot lock ") + path, err);
        }
        struct stat locked {
        }, named{};
        if (::fstat(fd, &locked) != 0 || ::stat(path_.constData(), &named) != 0 ||
            locked.st_ino != named.st_ino || locked.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        const QByteArray pid = QByteArray::number(::getpid()) + '\n';
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), pid.size(), 0) != pid.size()) {
            const int err = errno;
            ::unlink(path_.constData());
            ::close(fd);
            return failed(QStringLiteral("cannot write ") + path, err);
        }
        fd_ = fd;
        return {};
    }
    return QStringLiteral("cannot take ") + path;
}

}  // namespace zenrun::selflimits
