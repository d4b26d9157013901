// A component instrumentation in a process of its own, for the tests: it registers for one
// group of a component whose rows are keyed 1..N by attribute 1, answers attribute 2 (a name
// that Set changes) and hangs in a Get of attribute 4 until it is killed. It reports on stdout
// ("ready", each set/reserve/release/add/delete, "hanging") and ends its registration when its
// stdin closes.
#include "dmi/dmilink.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// Guards names. rowCount needs no lock because main sets it before registering and nothing writes
// it afterwards.
std::mutex stateMutex;
// Holds only the rows whose name was set; the others answer "row N".
std::map<std::int32_t, std::string> names;
std::int32_t rowCount = 0;

void report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Output to a pipe is buffered in blocks, so without the flush the parent would wait for a
    // line still held here.
    std::fflush(stdout);
}

std::int32_t keyOf(const DmiAttributeValues* keys) {
    // Without keys the request is taken to mean row 1.
    return keys != nullptr && keys->count > 0 ? keys->list[0].data.value.integer : 1;
}

std::string textOf(const DmiDataUnion* u) {
    if (u == nullptr || u->type != DMI_DATATYPE_DISPLAYSTRING || u->value.str == nullptr ||
        u->value.str->body == nullptr)
        return {};
    std::string t(u->value.str->body, u->value.str->size);
    if (!t.empty() && t.back() == '\0') t.pop_back();
    return t;
}

DmiErrorStatus answer(DmiId attr, std::int32_t row, DmiAttributeData** data) {
    // The row is tested before the attribute, so even the hanging attribute gives an error for a
    // row out of range.
    if (row < 1 || row > rowCount) return DMIERR_ROW_NOT_FOUND;
    if (attr == 4) {
        // Written before blocking, so that the parent knows the call has arrived. pause returns
        // after a handled signal, hence the loop.
        report("hanging");
        for (;;) ::pause();
    }
    if (attr == 5) return 0;  // success without a value
    if (attr != 1 && attr != 2) return DMIERR_ATTRIBUTE_NOT_FOUND;
    DmiAttributeData* d = NewDmiAttributeData(0, nullptr);
    if (d == nullptr) return DMIERR_OUT_OF_MEMORY;
    d->id = attr;
    if (attr == 1) {
        d->data.type = DMI_DATATYPE_INTEGER;
        d->data.value.integer = row;
    } else {
        std::lock_guard lock(stateMutex);
        auto it = names.find(row);
        const std::string name = it != names.end() ? it->second : "row " + std::to_string(row);
        d->data.type = DMI_DATATYPE_DISPLAYSTRING;
        d->data.value.str = NewDmiStringFromText(name.c_str(), 0, nullptr);
    }
    *data = d;
    return 0;
}

DmiErrorStatus ciGet(DmiId, DmiId, DmiId attr, DmiString*, DmiAttributeValues* keys, DmiAttributeData** data) {
    return answer(attr, keyOf(keys), data);
}

DmiErrorStatus ciGetNext(DmiId, DmiId, DmiId attr, DmiString*, DmiAttributeValues* keys,
                         DmiAttributeData** data) {
    if (keys == nullptr || keys->count == 0) return DMIERR_ROW_NOT_FOUND;
    // Keys run from 1 without gaps, so the next row is the key plus one. With 266 rows, key 266
    // asks for 267, which answer refuses, and that ends a walk.
    return answer(attr, keyOf(keys) + 1, data);
}

DmiErrorStatus ciSet(DmiId, DmiId, DmiId attr, DmiString*, DmiAttributeValues* keys, DmiDataUnion* value) {
    if (attr != 2) return DMIERR_ILLEGAL_TO_SET;
    {
        // The lock covers only the map; report does its possibly blocking output after it is
        // released.
        std::lock_guard lock(stateMutex);
        names[keyOf(keys)] = textOf(value);
    }
    report("set " + std::to_string(keyOf(keys)) + " " + textOf(value));
    return 0;
}

DmiErrorStatus ciReserve(DmiId, DmiId, DmiId, DmiAttributeValues* keys, DmiDataUnion* value) {
    // The text "busy" makes a reservation fail on demand. Nothing is reported then, so the parent
    // must not wait for a line.
    if (textOf(value) == "busy") return DMIERR_ILLEGAL_TO_SET;
    report("reserve " + std::to_string(keyOf(keys)) + " " + textOf(value));
    return 0;
}

DmiErrorStatus ciRelease(DmiId, DmiId, DmiId, DmiAttributeValues* keys, DmiDataUnion* value) {
    report("release " + std::to_string(keyOf(keys)) + " " + textOf(value));
    return 0;
}

DmiErrorStatus ciAddRow(DmiRowData* row) {
    report("addrow " + std::to_string(keyOf(row->keyList)));
    return 0;
}

DmiErrorStatus ciDeleteRow(DmiRowData* row) {
    report("deleterow " + std::to_string(keyOf(row->keyList)));
    return 0;
}

}  // namespace

// Arguments: component id, group id, row count.
int main(int argc, char** argv) {
    // Exit code 2 marks wrong arguments, 1 a failed registration.
    if (argc != 4) return 2;
    const DmiId comp = static_cast<DmiId>(std::strtoul(argv[1], nullptr, 10));
    const DmiId group = static_cast<DmiId>(std::strtoul(argv[2], nullptr, 10));
    rowCount = static_cast<std::int32_t>(std::strtol(argv[3], nullptr, 10));
    // The entry names the group with attribute id 0, so the calls for its several attributes all
    // come here.
    DmiAccessData access{group, 0};
    DmiAccessDataList list{1, &access};
    DmiRegisterInfo info{comp, ciGet, ciGetNext, ciReserve, ciRelease, ciSet, ciAddRow, ciDeleteRow, &list};
    DmiHandle handle = 0;
    DmiString* level = nullptr;
    const DmiErrorStatus status = DmiRegisterCi(&info, &handle, &level);
    ReleaseDmiString(level, 0);
    // Printed on failure too, so the parent reads a nonzero status instead of waiting.
    report("ready " + std::to_string(status));
    if (status != 0) return 1;
    char buf[64];
    // The bytes read are thrown away; end of file or an error ends the loop. Until then this
    // thread only keeps the process alive.
    while (::read(0, buf, sizeof buf) > 0) {
    }
    // The argument is evaluated first, so the line appears only after the registration has ended.
    report("unregistered " + std::to_string(DmiUnregisterCi(handle)));
    return 0;
}
