// Big inputs: a file of 30 million blank lines, a 1 000 000-step effect
// loaded, saved and played (with the light on and off), a table repaint with a 4 MB cell, and an
// activation that finds an unchanged 8000 x 6000 "DefaultImg.jpg". Memory figures are the resident
// peak of each benchmark's own work (Linux).

#include <algorithm>
#include <chrono>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "ImgForm_U.h"
#include "RGB_F.h"
#include "bench_support.h"
#include "light/light_settings.h"
#include "model/effect_file.h"

namespace {

struct Editor {
    Editor() : prompts(dir.filePath(QStringLiteral("effect.brev"))), window(prompts, ticks()) {
        showNow(window);
        window.NameOfEffectEdit->setText(QStringLiteral("Long effect"));
    }
    static toolkit::TickSourceFactory& ticks() { return toolkit::qtTickSources(); }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    FixedPrompts prompts;
    TRGB window;
};

void writeFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        qFatal("cannot write the benchmark's file");
    }
}

// Runs one load of the editor's chosen file and shows it; the counters tell
// the resident memory after it and its peak above what was resident before.
void loadAndShow(Editor& editor, benchmark::State& state, double fileMegabytes) {
    state.PauseTiming();
    editor.window.NewBtnClick();
    QApplication::processEvents();
    resetPeakResident();
    const double before = residentMegabytes();
    state.ResumeTiming();
    editor.window.LoadBtnClick();
    editor.window.StringGrid1->viewport()->repaint();
    state.PauseTiming();
    state.counters["resident_MB"] = residentMegabytes();
    state.counters["growth_MB"] = statusMegabytes("VmHWM") - before;
    state.counters["growth_per_file_size"] = (statusMegabytes("VmHWM") - before) / fileMegabytes;
    state.ResumeTiming();
}

void BM_LoadBlankLines30M(benchmark::State& state) {
    Editor editor;
    const QString file = editor.path("blank.brev");
    {
        std::string bytes;
        for (int i = 0; i < 30000000; ++i) {
            bytes += "\r\n";
        }
        writeFile(file, bytes);
    }
    editor.prompts.setPath(file);
    for (auto _ : state) {
        loadAndShow(editor, state, QFileInfo(file).size() / 1e6);
    }
    state.counters["rows"] = editor.window.StringGrid1->rowCount();
}
BENCHMARK(BM_LoadBlankLines30M)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int kSteps = 1000000;

// A 1 000 000-step effect saved once, to be loaded and saved again.
struct LongEffect : Editor {
    LongEffect() {
        window.FileNameEdit->setText(path("long.brev"));
        window.StringGrid1->replaceRows(makeSteps(kSteps));
        window.SaveToCSVFile(window.StringGrid1, window.FileNameEdit->text());
        prompts.setPath(window.FileNameEdit->text());
        fileMegabytes = QFileInfo(window.FileNameEdit->text()).size() / 1e6;
    }
    double fileMegabytes = 0;
};

void BM_Load1M(benchmark::State& state) {
    LongEffect editor;
    for (auto _ : state) {
        loadAndShow(editor, state, editor.fileMegabytes);
    }
    state.counters["rows"] = editor.window.StringGrid1->rowCount();
    state.counters["file_MB"] = editor.fileMegabytes;
}
BENCHMARK(BM_Load1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Save1M(benchmark::State& state) {
    LongEffect editor;
    const QString path = editor.window.FileNameEdit->text();
    for (auto _ : state) {
        state.PauseTiming();
        editor.window.TxtMemo->clear();
        resetPeakResident();
        const double before = residentMegabytes();
        state.ResumeTiming();
        editor.window.SaveToCSVFile(editor.window.StringGrid1, path);
        state.PauseTiming();
        state.counters["growth_per_file_size"] =
            (statusMegabytes("VmHWM") - before) / editor.fileMegabytes;
        state.ResumeTiming();
    }
    state.counters["file_MB"] = editor.fileMegabytes;
}
BENCHMARK(BM_Save1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// Play on a 1 000 000-step effect: how long the click holds the window, with the light
// on (to a socket on 127.0.0.1 that reads nothing) and off, and the memory it adds
// while the effect plays.
void BM_Play1M(benchmark::State& state) {
    const bool lightOn = state.range(0) != 0;
    LongEffect editor;
    if (state.range(1) != 0) {
        // Steps of 1 ms: the most rows the light's show must be made ahead.
        model::StepList steps = makeSteps(kSteps);
        for (int i = 0; i < kSteps; ++i) {
            steps[i].cells[model::ColDuration] = "1";
        }
        editor.window.StringGrid1->replaceRows(std::move(steps));
    }
    QUdpSocket receiver;
    receiver.bind(QHostAddress::LocalHost, 0);
    if (lightOn) {
        light::LightSettings settings;
        settings.host = "127.0.0.1";
        settings.port = receiver.localPort();
        light::EditorLightChoice choice;
        choice.settings = settings;
        choice.origin = "the command line";
        editor.window.setLightChoice(choice);
    }
    QApplication::processEvents();
    double worstMs = 0;
    double growth = 0;
    for (auto _ : state) {
        resetPeakResident();
        const double before = residentMegabytes();
        const auto start = std::chrono::steady_clock::now();
        editor.window.PlayImg1Click();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        state.SetIterationTime(ms / 1e3);
        worstMs = std::max(worstMs, ms);
        // A second of playback, the light's thread playing along.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < end) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        growth = std::max(growth, statusMegabytes("VmHWM") - before);
        editor.window.StopImgClick();
        QApplication::processEvents();
    }
    state.counters["worst_click_ms"] = worstMs;
    state.counters["growth_MB"] = growth;
}
BENCHMARK(BM_Play1M)
    ->ArgNames({"light", "steps_of_1ms"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A repaint of the table whose first row's duration holds 4 000 000 digits.
void BM_RepaintLongCell(benchmark::State& state) {
    Editor editor;
    model::StepList steps = makeSteps(40);
    steps[0].cells[model::ColDuration] = std::string(4000000, '7');
    editor.window.StringGrid1->replaceRows(std::move(steps));
    QApplication::processEvents();
    for (auto _ : state) {
        editor.window.StringGrid1->viewport()->repaint();
    }
}
BENCHMARK(BM_RepaintLongCell)->Unit(benchmark::kMillisecond);

// An activation of the main window that finds "DefaultImg.jpg" as it was read last.
void BM_ActivateUnchangedPicture(benchmark::State& state) {
    Editor editor;
    TImgForm picker(editor.window, editor.prompts);
    editor.window.setPicker(&picker);
    editor.window.DefaultPicturePath = editor.path("DefaultImg.jpg");
    QImage big(8000, 6000, QImage::Format_RGB32);
    big.fill(qRgb(30, 140, 200));
    if (!big.save(editor.window.DefaultPicturePath, "JPG")) {
        qFatal("cannot write the picture");
    }
    big = QImage();
    editor.window.FormActivate();
    for (auto _ : state) {
        editor.window.FormActivate();
    }
    state.counters["shown_width"] = picker.Image2->picture().width();
}
BENCHMARK(BM_ActivateUnchangedPicture)->Unit(benchmark::kMillisecond);

}  // namespace

BREVANTO_BENCHMARK_MAIN()
