// Importing a generated registration file into the embedded registry.
// bench_korvane_reg_import [VALUES [FILE]]: writes the file (kept when FILE is given, for
// the script to hand to another tool), imports it into a fresh store and prints the rate.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "korvane/registry/registry.h"

namespace {

// Strings, dwords and binary values in sections of 1000, as an export would hold them.
std::string generate(int values) {
    std::string text = "Windows Registry Editor Version 5.00\r\n";
    for (int i = 0; i < values; ++i) {
        if (i % 1000 == 0) {
            text += "\r\n[HKEY_CURRENT_USER\\Software\\KorvaneBench\\S" + std::to_string(i / 1000) +
                    "]\r\n";
        }
        const std::string name = "\"value" + std::to_string(i) + "\"=";
        switch (i % 3) {
            case 0:
                text += name + "\"C:\\\\Program Files\\\\Tool " + std::to_string(i) + "\"\r\n";
                break;
            case 1:
                text += name + "dword:0000" + std::to_string(1000 + i % 9000) + "\r\n";
                break;
            default:
                text += name + "hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10\r\n";
                break;
        }
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const int values = argc > 1 ? std::atoi(argv[1]) : 50000;
    char home[] = "/tmp/korvane-bench-XXXXXX";
    if (!mkdtemp(home)) return 1;
    setenv("KORVANE_HOME", home, 1);
    const std::string file = argc > 2 ? argv[2] : std::string(home) + "/bench.reg";
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) return 1;
        const std::string text = generate(values);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // Open the store first, so that its creation is not counted.
    korvane::create_path_key("HKEY_CURRENT_USER\\Software");
    const auto start = std::chrono::steady_clock::now();
    int rc = 0;
    {
        // One transaction, as the operation word runs the import.
        korvane::registry_transaction transaction;
        rc = korvane::apply_reg_file(file.c_str(), korvane::reg_file_mode::import);
        if (transaction.commit() != 0) rc = 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char check[korvane::registry_value_buffer_size];
    const bool last_there =
        korvane::read_path_value(
            check, sizeof check,
            ("HKEY_CURRENT_USER\\Software\\KorvaneBench\\S" + std::to_string((values - 1) / 1000))
                .c_str(),
            ("value" + std::to_string(values - 1)).c_str()) == 0;
    std::printf("korvane-store\t%d\t%.3f\t%.0f\n", values, seconds, values / seconds);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return rc == 0 && last_there ? 0 : 1;
}
