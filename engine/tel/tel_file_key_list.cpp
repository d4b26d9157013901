// A key list's part of the TEL file.
#include "engine/dte_key_values.h"

#include "engine/dte_tel_file.h"
#include "tel/tel_file_values.h"

DteStatus DteKeyValueList::Write(DteTelFileWriter& file) const
{
    file.u32(groupId);
    file.u32(values != nullptr ? 1 : 0);
    if (values != nullptr) {
        DteWriteTelValues(file, *values, true);
    }
    return file.failed() ? dte_status::kTelWriteFailed : kDteSuccess;
}

std::uint16_t DteKeyValueList::Read(DteTelFileReader& file)
{
    AdoptValues(nullptr);
    std::uint32_t present = 0;
    if (!file.u32(groupId) || !file.u32(present)) {
        return 1;
    }
    if (present != 0) {
        DmiAttributeValues* read = DteReadTelValues(file, true);
        if (read == nullptr) {
            return 1;
        }
        AdoptValues(read);
    }
    return 0;
}
