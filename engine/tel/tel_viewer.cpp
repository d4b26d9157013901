// The viewer copies: one deep copy of a single TEL record that the windows read, replaced by
// each call and freed at shut-down.
#include <mutex>

#include "pool/handle_table.h"
#include "tel/tel_command.h"

namespace {

struct ViewerCopy {
    std::mutex lock;
    DteTelCommand* copy = nullptr;  // one record; its count keeps the step's record count
};

ViewerCopy& viewer()
{
    static ViewerCopy state;
    return state;
}

// Frees the copy's one record (not by its count, which names the step's records).
void freeCopy(ViewerCopy& v)
{
    if (v.copy != nullptr) {
        v.copy->count = 1;
        DteFreeTelCommands(v.copy, 1);
        v.copy = nullptr;
    }
}

enum class Which { First, Next, Same };

const DteTelCommand* view(DteRequestBlock* cursor, Which which)
{
    ViewerCopy& v = viewer();
    std::lock_guard guard(v.lock);
    freeCopy(v);
    if (cursor == nullptr) {
        return nullptr;
    }
    auto list = DteLookupHandle(cursor->target);
    if (!list || list->type() != dte_handle_type::kTel) {
        return nullptr;
    }
    std::lock_guard listGuard(list->lock());
    std::uint32_t key = cursor->cursorKey;
    void* data = nullptr;
    switch (which) {
    case Which::First:
        data = list->first(key);
        break;
    case Which::Next:
        data = list->next(key);
        break;
    case Which::Same:
        data = list->find(key);
        break;
    }
    if (which != Which::Same) {
        cursor->cursorKey = key;
    }
    const auto* step = static_cast<const DteTelStep*>(data);
    if (step == nullptr || step->commands == nullptr || cursor->row >= step->commands[0].count) {
        return nullptr;
    }
    DteTelCommand* copy = DteNewTelCommand();
    if (copy == nullptr) {
        return nullptr;
    }
    if (DteCopyTelCommand(copy, &step->commands[cursor->row]) == 0) {
        copy->count = 1;
        DteFreeTelCommands(copy, 1);
        return nullptr;
    }
    v.copy = copy;
    return copy;
}

}  // namespace

const DteTelCommand* DteFirstTelCommand(DteRequestBlock* cursor) { return view(cursor, Which::First); }
const DteTelCommand* DteNextTelCommand(DteRequestBlock* cursor) { return view(cursor, Which::Next); }
const DteTelCommand* DteGetTelCommand(DteRequestBlock* cursor) { return view(cursor, Which::Same); }

void DteFreeViewerCopy()
{
    ViewerCopy& v = viewer();
    std::lock_guard guard(v.lock);
    freeCopy(v);
}
