#pragma once

#include <cstdint>
#include <sstream>
#include <string>

// An effect file of many odd lines in a fixed random order, as a hand-edited or damaged
// file has them: bounds, dropped characters, missing and extra fields, failed copies,
// holds, blank lines and line ends of every kind.
inline std::string manyBadLines(int count) {
    static const char* const kLines[] = {
        "",
        " ",
        "not a step",
        "$,1$",
        "$,,,,,,,,0,,0,,0,,0$",
        "$,abc,-5,sm,2.5,EDGE,300,x,0,E,0,E,99,150,1$ ",
        "#1,a,1#",
        "$,0,,EDGE,1,EDGE,2,EDGE,0,EDGE,0,EDGE,30,0,333$",
        "$,10,1,SM,OOTH,2,SMOOTH,3,SMOOTH,0,SMOOTH,0,SMOOTH,30,5,1,2,3$",
        "$,x0,300,EDGE,a,EDGE,0x1FF,EDGE,0,EDGE,0,EDGE,26,050,1$",
        "\t$,5,5,SMOOTH,5,SMOOTH,5,SMOOTH,0,SMOOTH,0,SMOOTH,30,5,1$",
        "$,123456,7,EDGE,8,EDGE,9,EDGE,0,EDGE,0,EDGE,30,abc,1$",
        "caf\xC3\xA9 $,1,\xC3\xA9,x$",
        "$,200,255,SMOOTH,128,EDGE,0,SMOOTH,0,SMOOTH,0,SMOOTH,65,100,748$",
        "$,100,0,EDGE,64,SMOOTH,255,EDGE,0,EDGE,0,EDGE,27,0,446$",
        "$,300,12,SMOOTH,34,EDGE,56,SMOOTH,0,EDGE,0,EDGE,41,7,450$",
        "$,300,12,SMOOTH,,EDGE,56,SMOOTH,0,EDGE,0,EDGE,41,7,450$",
    };
    static const char* const kEnds[] = {"\n", "\r\n", "\r"};
    std::uint32_t state = 200000;
    const auto next = [&state](std::uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    std::string text = "#1,Bad lines,2,#";
    for (int i = 0; i < count; ++i) {
        text += kEnds[next(3)];
        text += kLines[next(sizeof kLines / sizeof kLines[0])];
    }
    return text;
}

// Runs of plain, well-formed steps of varied values between odd ones that leave the
// value fields in another state: empty levels (failed copies), shares that settle
// otherwise, holds, blank lines and lines that are no steps.
inline std::string plainRunsAndOddSteps(int count) {
    static const char* const kOdd[] = {
        "",
        "not a step",
        "$,250,,EDGE,5,EDGE,6,EDGE,0,EDGE,0,EDGE,40,20,321$",
        "$,250,7,EDGE,,EDGE,6,EDGE,0,EDGE,0,EDGE,40,20,323$",
        "$,250,7,EDGE,5,EDGE,,EDGE,0,EDGE,0,EDGE,40,20,322$",
        "$,250,7,EDGE,5,EDGE,6,EDGE,0,EDGE,0,EDGE,40,050,348$",
        "$,250,7,EDGE,5,EDGE,6,EDGE,0,EDGE,0,EDGE,40,abc,308$",
        "$,0,7,EDGE,5,EDGE,6,EDGE,0,EDGE,0,EDGE,40,20,78$",
        "$, ,7,EDGE,5,EDGE,6,EDGE,0,EDGE,0,EDGE,40,20,78$",
        "$,250,7,smooth,5,EDGE,6,EDGE,0,EDGE,0,EDGE,40,20,328$",
        "$,250,300,EDGE,5,EDGE,6,EDGE,0,EDGE,0,EDGE,70,20,651$",
    };
    std::uint32_t state = 424242;
    const auto next = [&state](std::uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    const auto kind = [&next] { return next(2) ? "SMOOTH" : "EDGE"; };
    std::string text = "#2,Runs,3,#";
    for (int i = 0; i < count; ++i) {
        text += next(4) ? "\r\n" : "\n";
        if (next(10) < 3) {
            text += kOdd[next(sizeof kOdd / sizeof kOdd[0])];
            continue;
        }
        // Values repeat now and then, so that some fields keep their texts.
        const std::uint32_t duration = 1 + next(3) * next(9000);
        const std::uint32_t red = next(4) ? next(255) : 7;
        const std::uint32_t green = next(4) ? next(255) : 5;
        const std::uint32_t blue = next(255);
        const std::uint32_t white = 28 + next(37);
        const std::uint32_t mix = next(4) ? next(100) : 20;
        const std::string kindR = kind(), kindG = kind(), kindB = kind(), kindW = kind();
        text += "$," + std::to_string(duration) + "," + std::to_string(red) + "," + kindR + "," +
                std::to_string(green) + "," + kindG + "," + std::to_string(blue) + "," + kindB +
                ",0," + kindW + ",0," + kindW + "," + std::to_string(white) + "," +
                std::to_string(mix) + "," +
                std::to_string(duration + red + green + blue + white + mix) + "$";
    }
    return text;
}

// Step lines of the written shape with random values, as a generated or damaged file has
// them: levels, whites and mixes beyond their bounds, wrong totals and now and then a
// transition word other than SMOOTH and EDGE, all copied whole; between them the odd
// steps of plainRunsAndOddSteps(), which leave the value fields otherwise.
inline std::string randomValuesAndOddSteps(int count) {
    const std::string odd = plainRunsAndOddSteps(count / 4);
    std::istringstream oddLines(odd);
    std::string line;
    std::getline(oddLines, line);  // the header
    std::uint32_t state = 99;
    const auto next = [&state](std::uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    static const char* const kKinds[] = {"SMOOTH", "EDGE", "SMOOTH", "EDGE", "SMOTH", "edge"};
    const auto kind = [&next] { return kKinds[next(6)]; };
    std::string text = "#4,Random,1,#";
    for (int i = 0; i < count; ++i) {
        text += "\r\n";
        if (next(10) == 0 && std::getline(oddLines, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            text += line;
            continue;
        }
        text += "$," + std::to_string(1 + next(20000)) + "," + std::to_string(next(400)) + "," +
                kind() + "," + std::to_string(next(400)) + "," + kind() + "," +
                std::to_string(next(400)) + "," + kind() + ",0," + kind() + ",0," + kind() + "," +
                std::to_string(next(80)) + "," + std::to_string(next(150)) + "," +
                std::to_string(next(100000)) + "$";
    }
    return text;
}
