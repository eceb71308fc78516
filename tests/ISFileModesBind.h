#pragma once

// While it lives, file modes bind the calling thread even when the tests run as the superuser:
// the capabilities that let root write in a read-only folder (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH, CAP_FOWNER) leave the thread's effective set, and come back after. For an
// ordinary user it changes nothing. Capabilities belong to a thread: writes made on other
// threads meanwhile still have them.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>

class ISFileModesBind
{
public:
    ISFileModesBind()
    {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[capability / 32].effective &= ~(1u << (capability % 32));
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~ISFileModesBind()
    {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    ISFileModesBind(const ISFileModesBind &) = delete;
    ISFileModesBind &operator=(const ISFileModesBind &) = delete;

    // False when the capabilities could not be read or lowered: modes may then not bind root.
    bool isBinding() const { return m_lowered || ::geteuid() != 0; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_lowered = false;
};
