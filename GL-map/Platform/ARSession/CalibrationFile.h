#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// The text of a camera calibration file as OpenCV writes it, YAML ("%YAML:1.0") or XML, read
// without OpenCV's file storage, whose parsers crash on some damaged files. Only what a
// calibration holds is read: top-level numbers and matrices ("!!opencv-matrix", "opencv-matrix").
class CalibrationFile {
public:
    struct Matrix {
        int rows = 0;
        int cols = 0;
        std::vector<double> data;
    };

    // None when the text is neither of the two forms.
    static std::optional<CalibrationFile> parse(std::string text);

    // A matrix whose data fills its rows and columns with finite numbers; none otherwise.
    std::optional<Matrix> matrix(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;

private:
    CalibrationFile(std::string text, bool xml) : text_(std::move(text)), xml_(xml) {}

    // The text that belongs to a top-level key: an element's content, or a YAML key's value up to
    // the next top-level key.
    std::optional<std::string_view> section(std::string_view within, std::string_view key,
                                            bool topLevel) const;

    std::string text_;
    bool xml_;
};

} // namespace qz
