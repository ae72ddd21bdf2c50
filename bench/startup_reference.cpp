// The yardstick for the editor's start: a minimal Qt Widgets window of about
// the editor's size, with a table and a few one-line fields, shown centred as
// the editor shows itself.

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* fields = new QHBoxLayout;
    for (const char* text : {"Sunrise", "200", "255", "6500"}) {
        fields->addWidget(new QLineEdit(QString::fromLatin1(text), central));
    }
    layout->addLayout(fields);
    auto* model = new QStandardItemModel(0, 10, central);
    auto* table = new QTableView(central);
    table->setModel(model);
    layout->addWidget(table, 1);
    window.setCentralWidget(central);
    window.resize(754, 633);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.left() + (area.width() - 754) / 2, area.top() + (area.height() - 633) / 2);
    }
    window.show();
    return QApplication::exec();
}
