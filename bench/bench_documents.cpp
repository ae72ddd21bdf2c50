// A 100 000-step effect (about 6 MB) as a document: Load reads, parses and
// shows it; Save writes it (with the log view showing its lines). Also
// reports the editor's resident memory while it holds that effect.

#include <string>

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include "RGB_F.h"
#include "bench_support.h"
#include "model/effect_file.h"
#include "toolkit/prompts.h"
#include "toolkit/text_file.h"

namespace {

constexpr int kSteps = 100000;

struct Editor {
    Editor()
        : prompts(dir.filePath(QStringLiteral("effect.brev"))),
          window(prompts, toolkit::qtTickSources()) {
        showNow(window);
        window.NameOfEffectEdit->setText(QStringLiteral("Long effect"));
        window.FileNameEdit->setText(dir.filePath(QStringLiteral("effect.brev")));
        window.StringGrid1->replaceRows(makeSteps(kSteps));
        window.SaveToCSVFile(window.StringGrid1, window.FileNameEdit->text());
        QApplication::processEvents();
    }
    QTemporaryDir dir;
    FixedPrompts prompts;
    TRGB window;
};

void BM_Load100k(benchmark::State& state) {
    Editor editor;
    for (auto _ : state) {
        editor.window.LoadBtnClick();
        editor.window.StringGrid1->viewport()->repaint();
    }
    state.counters["rows"] = editor.window.StringGrid1->rowCount();
    state.counters["resident_MB"] = residentMegabytes();
}
BENCHMARK(BM_Load100k)->Unit(benchmark::kMillisecond);

void BM_Save100k(benchmark::State& state) {
    Editor editor;
    const QString path = editor.window.FileNameEdit->text();
    for (auto _ : state) {
        editor.window.SaveToCSVFile(editor.window.StringGrid1, path);
    }
    state.counters["file_MB"] = QFileInfo(path).size() / 1e6;
    state.counters["resident_MB"] = residentMegabytes();
}
BENCHMARK(BM_Save100k)->Unit(benchmark::kMillisecond);

}  // namespace

BREVANTO_BENCHMARK_MAIN()
