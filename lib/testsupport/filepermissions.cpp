#include "filepermissions.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
constexpr unsigned kFileOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool ThreadCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    return syscall(SYS_capget, &header, data) == 0;
}

bool SetThreadCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    return syscall(SYS_capset, &header, data) == 0;
}
} // namespace

FilePermissionsBind::FilePermissionsBind()
{
    __user_cap_data_struct data[2] = {};
    if (!ThreadCapabilities(data))
        return;
    m_saved[0] = data[0].effective;
    m_saved[1] = data[1].effective;
    if (!(data[0].effective & kFileOverrides)) {
        m_ok = true; // nothing overrides the permissions of this thread
        return;
    }
    data[0].effective &= ~kFileOverrides;
    m_dropped = m_ok = SetThreadCapabilities(data);
}

FilePermissionsBind::~FilePermissionsBind()
{
    if (!m_dropped)
        return;
    __user_cap_data_struct data[2] = {};
    if (!ThreadCapabilities(data))
        return;
    data[0].effective = m_saved[0];
    data[1].effective = m_saved[1];
    SetThreadCapabilities(data);
}
