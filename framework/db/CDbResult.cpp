#include "CDbResult.h"

#include <mutex>
#include <type_traits>

namespace {

// The blocks of results that have ended, for the next results to fill. A
// block the system has just mapped costs a page fault and a cleared page for
// every 4 KB of it; on a busy machine that is dearer than reading the rows
// themselves. Up to kKeptBytes are kept (a result of about 100,000 rows of a
// few columns), the rest is freed. Results end and start on any thread (a
// forward read fills blocks on one thread and uses them on another).
//
// The blocks go back when this code's module ends: at the process's end, or
// when a library that holds this code is unloaded (the fee library is loaded
// and unloaded at every sale), whose kept blocks would otherwise be lost with
// it. Results that end after that free their own blocks. The state is
// constant-initialised and never destroyed, so it holds for static results
// that end after every other static.
class CKeptBlocks
{
public:
    enum Kind
    {
        Cells,
        Texts
    };

    // A kept block of the kind, or null.
    static void* Take(Kind kind)
    {
        std::lock_guard lock(s_mutex);
        if (!s_kept)
            return nullptr;
        std::vector<void*>& blocks = s_kept->m_blocks[kind];
        if (blocks.empty())
            return nullptr;
        void* block = blocks.back();
        blocks.pop_back();
        s_kept->m_bytes -= kBytes[kind];
        return block;
    }
    // False when the block is not kept: the caller frees it.
    static bool Keep(Kind kind, void* block)
    {
        std::lock_guard lock(s_mutex);
        if (s_closed)
            return false;
        if (!s_kept)
            s_kept = new CKeptBlocks;
        if (s_kept->m_bytes + kBytes[kind] > kKeptBytes)
            return false;
        s_kept->m_blocks[kind].push_back(block); // within the capacity reserved: never throws
        s_kept->m_bytes += kBytes[kind];
        return true;
    }
    // Frees every kept block and keeps none from now on.
    static void Close()
    {
        std::lock_guard lock(s_mutex);
        s_closed = true;
        if (!s_kept)
            return;
        for (void* block : s_kept->m_blocks[Cells])
            delete[] static_cast<CDbResult::Cell*>(block);
        for (void* block : s_kept->m_blocks[Texts])
            delete[] static_cast<char*>(block);
        delete s_kept;
        s_kept = nullptr;
    }

    static constexpr std::size_t kKeptBytes = std::size_t(16) << 20;
    static constexpr std::size_t kBytes[2] = {sizeof(CDbResult::Cell) * (1u << 12), 1u << 16};

private:
    CKeptBlocks()
    {
        for (int kind : {Cells, Texts})
            m_blocks[kind].reserve(kKeptBytes / kBytes[kind]);
    }

    static_assert(std::is_trivially_destructible_v<std::mutex>, "used by results that end after every static");
    static inline std::mutex s_mutex;
    static inline CKeptBlocks* s_kept = nullptr;
    static inline bool s_closed = false;

    std::vector<void*> m_blocks[2];
    std::size_t m_bytes = 0;
};

// Ends with this code's module (see CKeptBlocks).
struct CKeptBlocksRelease
{
    ~CKeptBlocksRelease() { CKeptBlocks::Close(); }
} g_keptBlocksRelease;

} // namespace

void CDbResult::nextCellBlock()
{
    if (m_cellAt)
        ++m_cellBlock;
    if (m_cellBlock >= m_cells.size())
        m_cells.push_back(newCellBlock());
    m_cellAt = m_cells[m_cellBlock].get();
    m_cellEnd = m_cellAt + kCellBlock;
}

CDbResult::CellBlock CDbResult::newCellBlock()
{
    static_assert(CKeptBlocks::kBytes[CKeptBlocks::Cells] == sizeof(Cell) * kCellBlock);
    if (void* block = CKeptBlocks::Take(CKeptBlocks::Cells))
        return CellBlock(static_cast<Cell*>(block));
    return CellBlock(new Cell[kCellBlock]);
}

void CDbResult::CellBlockRelease::operator()(Cell* cells) const noexcept
{
    if (!CKeptBlocks::Keep(CKeptBlocks::Cells, cells))
        delete[] cells;
}

CDbResult::TextBlock CDbResult::newTextBlock(std::size_t size)
{
    static_assert(CKeptBlocks::kBytes[CKeptBlocks::Texts] == kTextBlock);
    char* bytes = size == kTextBlock ? static_cast<char*>(CKeptBlocks::Take(CKeptBlocks::Texts)) : nullptr;
    if (!bytes)
        bytes = new char[size];
    return TextBlock{std::unique_ptr<char[], TextBlockRelease>(bytes, TextBlockRelease{size}), size};
}

void CDbResult::TextBlockRelease::operator()(char* bytes) const noexcept
{
    // A block made for one long text is not of the kept size.
    if (size != kTextBlock || !CKeptBlocks::Keep(CKeptBlocks::Texts, bytes))
        delete[] bytes;
}
