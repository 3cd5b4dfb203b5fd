#pragma once

#include <QString>
#include <optional>

// Colours and fonts shared by every grid of the program. Kept free of QtGui so the connection module that owns it
// stays in the core library; the grid widget turns it into palettes and fonts.
struct GridRgb
{
    int red = 0;
    int green = 0;
    int blue = 0;
};

struct GridStyle
{
    std::optional<GridRgb> background;
    std::optional<GridRgb> text;
    bool bold = false;
};

struct GridStyleSheet
{
    static constexpr GridRgb kBlack { 0, 0, 0 };
    static constexpr GridRgb kWhite { 255, 255, 255 };
    static constexpr GridRgb kNavy { 0, 0, 128 };

    GridStyle background { GridRgb { 255, 251, 240 }, {}, false };
    GridStyle content { GridRgb { 217, 234, 247 }, kBlack, false };
    GridStyle contentEven { GridRgb { 217, 234, 247 }, kBlack, false };
    GridStyle contentOdd { GridRgb { 234, 243, 251 }, kBlack, false };
    GridStyle filterBox { GridRgb { 255, 255, 225 }, kBlack, false };
    GridStyle incSearch { GridRgb { 254, 213, 71 }, kBlack, false };
    GridStyle footer { GridRgb { 255, 255, 225 }, kNavy, true };
    GridStyle group { GridRgb { 241, 239, 226 }, {}, false };
    GridStyle groupByBox { GridRgb { 254, 213, 71 }, kBlack, false };
    GridStyle header { GridRgb { 49, 106, 197 }, kWhite, true };
    GridStyle inactive { GridRgb { 164, 196, 235 }, {}, false };
    GridStyle indicator { GridRgb { 164, 196, 235 }, {}, false };
    GridStyle preview { GridRgb { 255, 255, 225 }, kNavy, true };
    GridStyle selection { GridRgb { 49, 106, 197 }, kWhite, false };

    QString fontFamily = QStringLiteral("MS Sans Serif");
    int fontPixelSize = 11;
};
