// A private temporary folder for one test, removed with everything in it when the test ends.
#pragma once

#include <string>
#include <vector>

namespace enginetest {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    // The full path of a name in the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes the text to the file under the folder (making its folders); its full path.
    std::string write(const std::string& name, const std::string& text) const;
    // The names of the files directly in the folder (or a subfolder of it), sorted.
    std::vector<std::string> files(const std::string& sub = {}) const;

private:
    std::string path_;
};

}  // namespace enginetest
