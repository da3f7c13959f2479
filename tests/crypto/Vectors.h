/*
 * Turns a table file into rows of strings, and hex fields into bytes and back. ReadTsv hands over
 * fields undecoded, so a test passes the hex ones through FromHex and can compare results as ToHex
 * text. The functions share no state, and a file that does not open throws instead of giving zero
 * rows.
 */
#pragma once

// Reading the published vector tables (tab-separated, header line first) and hex fields.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::test {

using Bytes = std::vector<std::uint8_t>;

// Two digits make one byte: "0aFF" gives 0x0A, 0xFF. An empty field gives no bytes.
inline Bytes FromHex(const std::string& hex)
{
    if (hex.size() % 2 != 0)
        throw std::runtime_error("odd hex field: " + hex);
    Bytes out;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string ToHex(const std::uint8_t* data, std::size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        // High half first: 0xA5 gives 10 and 5, so "A5".
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

inline std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }
inline std::string ToHex(const std::string& s)
{
    return ToHex(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// Rows of a table in tests/vectors, without the header; empty fields are kept.
inline std::vector<std::vector<std::string>> ReadTsv(const std::string& name)
{
    const std::string path = std::string(VELMORA_VECTORS_DIR) + "/" + name;
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // The first line that is neither empty nor a # comment counts as the header.
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t'))
            fields.push_back(field);
        // getline reports no field after a final tab: "a\t" yields only "a", so the empty last one
        // is added here.
        if (!line.empty() && line.back() == '\t')
            fields.emplace_back();
        rows.push_back(fields);
    }
    return rows;
}

} // namespace velmora::test
