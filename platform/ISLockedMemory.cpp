#include "platform/ISLockedMemory.h"

#include <openssl/crypto.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

ISLockedMemory::ISLockedMemory(std::size_t size)
{
    if (size == 0)
        return;
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::size_t pageSize = page > 0 ? std::size_t(page) : 4096;
    const std::size_t mapped = (size + pageSize - 1) / pageSize * pageSize;
    // Pages of their own: nothing else shares them, so locking and wiping them touches no other
    // data, and freeing them returns them to the system rather than to the heap.
    void *pages =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        return;
    m_data = static_cast<unsigned char *>(pages);
    m_size = size;
    m_mapped = mapped;
    if (::mlock(pages, mapped) == 0)
        m_locked = true;
    else
        m_lockError = QString::fromLocal8Bit(std::strerror(errno));
#ifdef MADV_DONTDUMP
    // Not dumpable is set for the whole process at start; this keeps the key out even when
    // dumps were allowed for debugging.
    ::madvise(pages, mapped, MADV_DONTDUMP);
#endif
}

ISLockedMemory::~ISLockedMemory()
{
    release();
}

ISLockedMemory::ISLockedMemory(ISLockedMemory &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, 0)), m_locked(std::exchange(other.m_locked, false)),
      m_lockError(std::move(other.m_lockError))
{
}

ISLockedMemory &ISLockedMemory::operator=(ISLockedMemory &&other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
        m_locked = std::exchange(other.m_locked, false);
        m_lockError = std::move(other.m_lockError);
    }
    return *this;
}

void ISLockedMemory::release()
{
    if (!m_data)
        return;
    OPENSSL_cleanse(m_data, m_mapped);
    if (m_locked)
        ::munlock(m_data, m_mapped);
    ::munmap(m_data, m_mapped);
    m_data = nullptr;
    m_size = 0;
    m_mapped = 0;
    m_locked = false;
    m_lockError.clear();
}
