#pragma once

#include "dictionary/ScanFolding.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The kernels that search the folded text for a needle: each takes the candidate match starts
// 32 bytes at a time through a filter of the needle's rarest bytes and checks the candidates.
// All find the same rows; the index runs the fastest one the processor has (best()), the tests
// every one it has (available()).
enum class ScanKernel { Plain, Sse2, Avx2 };

namespace ScanKernels {
std::vector<ScanKernel> available();
ScanKernel best();
const char* name(ScanKernel kernel);
} // namespace ScanKernels

// The first ids of the rows a scan matched, and how many rows matched in all.
struct ScanHits
{
    std::vector<qint64> ids;
    qint64 total = 0;
};

// Folded rows as the kernels read them. Layout: "\0" row0 "\0" row1 "\0" ... rowN "\0"; a row
// begins right after a NUL and ends right before one.
struct ScanRows
{
    const char* text = nullptr;
    std::size_t size = 0;
    const std::uint32_t* starts = nullptr;   // byte offset of each row's text, plus size
    const std::uint32_t* ids = nullptr;      // the id of each row
    const ScanAccents* accents = nullptr;    // the accented letters of the text
};

// One needle made ready for the kernels: the byte offsets of a match chosen for the filter by
// how rare their bytes are in the text (byteShare: each byte's share of the text).
class ScanPlan
{
public:
    ScanPlan(const ScanNeedle& needle, const double (&byteShare)[256]);
    ~ScanPlan();
    ScanPlan(const ScanPlan&) = delete;
    ScanPlan& operator=(const ScanPlan&) = delete;

    // Adds the rows [first, end) of rows in which the needle matches, in order, to hits (the
    // ids of the first keepIds of all hits). kernel: one of ScanKernels::available().
    void scan(ScanKernel kernel, const ScanRows& rows, std::uint32_t first, std::uint32_t end, int keepIds,
              ScanHits& hits) const;

private:
    struct Plan;
    std::unique_ptr<Plan> m_plan;
};
