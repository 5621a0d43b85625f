// The helper's change record: whatever the file holds, what is read writes back to text that
// reads the same; routes and DNS originals written come back exactly.
#include "fuzzcommon.h"
#include "helper/clientrecord.h"

using namespace zenrun;

namespace {
bool same(const ChangeRecord::Leftovers& a, const ChangeRecord::Leftovers& b) {
    if (a.routes.size() != b.routes.size() || a.dnsBefore != b.dnsBefore) return false;
    for (std::size_t i = 0; i < a.routes.size(); ++i)
        if (!a.routes[i].sameRoute(b.routes[i]) || a.routes[i].type != b.routes[i].type)
            return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string raw = in.ConsumeRandomLengthString(4096);
    const ChangeRecord::Leftovers read = ChangeRecord::parse(QByteArray::fromStdString(raw));
    const QByteArray written = ChangeRecord::serialize(read);
    FUZZ_CHECK(same(ChangeRecord::parse(written), read), QString::fromUtf8(written));
    return 0;
}
