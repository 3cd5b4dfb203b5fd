#pragma once

#include <string>
#include <vector>

namespace sim {

struct LabelPage
{
    std::string awbNumber;
    std::vector<std::string> lines;
};

// A small but complete PDF (one A6 page per AWB, Helvetica text) that ordinary viewers render.
std::string buildLabelPdf(const std::vector<LabelPage>& pages);

// Romanian letters lose their diacritics and other non-ASCII characters become '?': the fonts are plain.
std::string plainAscii(const std::string& utf8);

} // namespace sim
