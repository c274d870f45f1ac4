#include "platform/crypto/CryptoLibraryPages.h"

#include <cstdint>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <openssl/evp.h>

namespace tavelin {

namespace {

struct Search
{
    // An address inside the library's code.
    std::uintptr_t inside = 0;
    std::size_t released = 0;
};

bool contains(const dl_phdr_info& info, std::uintptr_t address)
{
    for (int i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info.dlpi_phdr[i];
        const std::uintptr_t start = info.dlpi_addr + header.p_vaddr;
        if (header.p_type == PT_LOAD && address >= start && address - start < header.p_memsz)
            return true;
    }
    return false;
}

// True when the object's dynamic section asks for relocations in its code: those pages were
// written, and advising them away would bring back the unrelocated file contents.
bool hasTextRelocations(const dl_phdr_info& info)
{
    for (int i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info.dlpi_phdr[i];
        if (header.p_type != PT_DYNAMIC)
            continue;
        const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + header.p_vaddr);
        for (; entry->d_tag != DT_NULL; ++entry) {
            if (entry->d_tag == DT_TEXTREL || (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL) != 0))
                return true;
        }
    }
    return false;
}

int releaseReadOnlySegments(dl_phdr_info* info, std::size_t, void* data)
{
    auto& search = *static_cast<Search*>(data);
    if (!contains(*info, search.inside))
        return 0;
    if (hasTextRelocations(*info))
        return 1;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // The range the loader makes read-only after relocating it: written, though not writable now.
    std::uintptr_t relroStart = 0;
    std::uintptr_t relroEnd = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_GNU_RELRO) {
            relroStart = (info->dlpi_addr + header.p_vaddr) & ~(page - 1);
            relroEnd = (info->dlpi_addr + header.p_vaddr + header.p_memsz + page - 1) & ~(page - 1);
        }
    }
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_W) != 0 || header.p_filesz != header.p_memsz)
            continue;
        // Whole pages only: a page shared with a neighbouring segment may hold written bytes.
        const std::uintptr_t start = (info->dlpi_addr + header.p_vaddr + page - 1) & ~(page - 1);
        const std::uintptr_t end = (info->dlpi_addr + header.p_vaddr + header.p_filesz) & ~(page - 1);
        if (end <= start || (start < relroEnd && relroStart < end))
            continue;
        if (::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) == 0)
            search.released += end - start;
    }
    return 1;
}

} // namespace

std::size_t releaseCryptoLibraryPages()
{
    Search search;
    search.inside = reinterpret_cast<std::uintptr_t>(&EVP_DigestInit_ex);
    ::dl_iterate_phdr(releaseReadOnlySegments, &search);
    return search.released;
}

} // namespace tavelin
