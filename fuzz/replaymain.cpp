// Runs a fuzz target over files instead of under libFuzzer: each argument is a file, or a
// folder whose files are all read. The sanitizer build runs every target over its seed corpus
// this way, with the compiler the rest of the build uses.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    std::fprintf(stderr, "replaying %s (%zu bytes)\n", file.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg)) {
                if (!entry.is_regular_file()) continue;
                if (!replay(entry.path())) return 1;
                ++inputs;
            }
        } else {
            if (!replay(arg)) return 1;
            ++inputs;
        }
    }
    // The empty input is a case of its own for every parser.
    LLVMFuzzerTestOneInput(nullptr, 0);
    std::fprintf(stderr, "%d inputs replayed\n", inputs + 1);
    return inputs > 0 ? 0 : 1;
}
