#pragma once

#include <QtGlobal>

#include <csignal>
#include <sys/resource.h>

namespace Marrowick::Testing {

// While it lives, no file of this process can grow beyond `bytes`: a write past that size fails with
// "File too large" (a short write first when it straddles the limit), just as writes fail on a full disk.
// Writes to pipes and terminals are not limited, so the test's own output still goes out.
class WriteLimit {
public:
    explicit WriteLimit(rlim_t bytes) {
        if (::getrlimit(RLIMIT_FSIZE, &m_old) != 0)
            qFatal("getrlimit failed");
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        // Without this the kernel would end the process at the first write past the limit.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (::setrlimit(RLIMIT_FSIZE, &limited) != 0)
            qFatal("setrlimit failed");
    }
    ~WriteLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    WriteLimit(const WriteLimit&) = delete;
    WriteLimit& operator=(const WriteLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace Marrowick::Testing
