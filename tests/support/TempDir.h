#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#ifdef _WIN32
#include <random>
#endif

namespace velmora::test {

// A path given in UTF-8 as the file-system library takes it: on Windows a narrow path would be
// read in the ANSI code page.
inline std::filesystem::path FsPath(const std::string& utf8)
{
#ifdef _WIN32
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return utf8;
#endif
}

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir()
    {
#ifdef _WIN32
        // No mkdtemp: a random name, created only when it is new.
        std::random_device random;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            const std::filesystem::path dir = base / ("velmora-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(dir)) {
                const std::u8string name = dir.generic_u8string();
                m_path = std::string(name.begin(), name.end()) + "/";
            }
        }
        if (m_path.empty())
            throw std::runtime_error("no new temporary folder");
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern + "/";
#endif
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(FsPath(m_path), ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, ending in "/".
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + name; }
    // Writes bytes to the file at relative inside the folder, making the folders on the way; its path.
    std::string File(const std::string& relative, const std::string& bytes) const;

private:
    std::string m_path;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(FsPath(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string TempDir::File(const std::string& relative, const std::string& bytes) const
{
    const std::string path = m_path + relative;
    std::filesystem::create_directories(FsPath(path).parent_path());
    WriteFile(path, bytes);
    return path;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old, m_had = true;
        Set(name, value.c_str());
    }
    ~ScopedEnv() { Set(m_name, m_had ? m_old.c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // nullptr removes the variable.
    static void Set(const char* name, const char* value)
    {
#ifdef _WIN32
        // Wide, so that UTF-8 values arrive as written; an empty value removes the variable
        // (Windows has no empty ones).
        ::_wputenv_s(FsPath(name).wstring().c_str(), FsPath(value ? value : "").wstring().c_str());
#else
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
#endif
    }

    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

} // namespace velmora::test
