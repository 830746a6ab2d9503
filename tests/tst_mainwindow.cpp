// The main window: its controls, menu, views, activation and settings file.
#include "rig.h"
#include "app/settings.h"
#include "platform/inifile.h"
#include "terminal/commandedit.h"
#include "terminal/screen.h"
#include "terminal/statusbar.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <unistd.h>

namespace {
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void controlsAndCaptions();
    void speedButtons();
    void screenMenu();
    void minimumSize();
    void settingsRoundTrip_data();
    void settingsRoundTrip();
    void settingsKeepOtherLines();
    void settingsWriteFailureIsReported();
    void unreadableSettingsAreNotWritten();
    void portOpensOnFirstActivationOnly();
    void failedOpenIsReportedAndActivationCompletes();
    void showTerminalModeRestoresView();
    void tabFromCodeDoesNotSwitchView();
};

void TestMainWindow::controlsAndCaptions()
{
    Rig rig;
    QCOMPARE(rig.w().windowTitle(), QStringLiteral("Терминал  Korvex Basic"));
    QCOMPARE(rig.w().size(), QSize(675, 526));
    for (const char *name : {"TC", "Panel1", "Label2", "Mterm", "MViev", "lbMac", "Splitter1", "Panel2",
                             "Label1", "edt", "edtMac", "PB1", "stBar", "Panel3", "PM_Trm"})
        QVERIFY2(rig.w().findChild<QObject *>(QString::fromLatin1(name)), name);
    QCOMPARE(rig.ui().screenCaption->text(), QStringLiteral("Windows - Терминал"));
    QCOMPARE(rig.ui().commandCaption->text(), QStringLiteral("Командная строка"));
    QVERIFY(rig.ui().screen->isVisible());
    QVERIFY(!rig.ui().viewer->isVisible());
    QVERIFY(!rig.ui().quickList->isVisible());
    QVERIFY(!rig.ui().quickName->isVisible());
    QVERIFY(!rig.ui().progress->isVisible());
    QCOMPARE(rig.ui().commandPanel->height(), 46);
    QCOMPARE(rig.ui().splitter->height(), 3);
    QCOMPARE(rig.session().replyTimer()->interval(), 500);
    QVERIFY(!rig.session().replyTimer()->isActive());

    QTabBar *tc = rig.ui().tabs;
    QCOMPARE(tc->shape(), QTabBar::RoundedSouth);
    QCOMPARE(tc->count(), 5);
    const QStringList tabs{"Терминал", "Просмотр", "Редактор", "Мониторинг", "Справка"};
    // One width for all: the design's 80 px, or what the installed font
    // needs for the longest caption.
    const int tabWidth = tc->tabRect(0).width();
    QVERIFY(tabWidth >= 80);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(tc->tabText(i), tabs[i]);
        QCOMPARE(tc->tabRect(i).size(), QSize(tabWidth, 22));
    }
    QCOMPARE(tc->currentIndex(), 0);
    // The tabs are the bottom row, with the speed buttons beside them.
    QVERIFY(tc->geometry().top() >= rig.ui().statusBar->geometry().bottom());
    QCOMPARE(rig.ui().buttonPanel->geometry().top(), tc->geometry().top());
    QCOMPARE(rig.ui().buttonPanel->geometry().right(), rig.w().width() - 3);

    rig.fake().deliver("a\r\nb\r\n");
    QVERIFY(rig.settle());
    QCOMPARE(rig.screen(), (QStringList{"a", "b"}));
    QCOMPARE(rig.ui().commandLine->maxVisibleItems(), 10);
    QVERIFY(rig.ui().commandLine->hasFocus());
    QCOMPARE(rig.ui().commandLine->geometry().left(), 1);
    QCOMPARE(rig.ui().commandLine->width(), rig.ui().commandPanel->width() - 2);
}

void TestMainWindow::speedButtons()
{
    Rig rig;
    struct B { const char *name; const char *tip; int left; };
    const B buttons[] = {{"spRun", "Run <F9>", 0}, {"spCont", "Continue", 24}, {"spStop", "Стоп <F8>", 48},
                         {"spNew", "New", 96}, {"spLoad", "Загрузка файла", 120}};
    QCOMPARE(rig.ui().buttonPanel->size(), QSize(151, 22));
    for (const B &b : buttons) {
        auto *sp = rig.w().findChild<QToolButton *>(QString::fromLatin1(b.name));
        QVERIFY2(sp, b.name);
        QCOMPARE(sp->toolTip(), QString::fromUtf8(b.tip));
        QCOMPARE(sp->geometry(), QRect(b.left, 0, 23, 22));
        QVERIFY(!sp->icon().isNull());
    }
}

void TestMainWindow::screenMenu()
{
    Rig rig;
    auto captions = [](QMenu *m) {
        QStringList out;
        for (QAction *a : m->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    QCOMPARE(captions(rig.ui().terminalMenu),
             (QStringList{"Установить", "-", "Просмотр", "Загрузка", "Загрузка из  буфера", "Продолжить загрузку",
                          "-", "Мониторинг", "-", "Стоп программы", "Пуск програмы", "Сигнал BREAK", "-", "Быстрый вызов",
                          "Редактор", "-", "Сохранить программу как...", "-", "Просмотр переменных", "-",
                          "Журнал сеанса...", "-", "Копировать", "Очистить экран", "Время строк",
                          "Шестнадцатеричный вид"}));
    QMenu *set = rig.w().menuItem(QStringLiteral("pmSet"))->menu();
    QCOMPARE(captions(set), (QStringList{"Номер Comm порта", "Параметры Comm порта", "-",
                                         "Директорию файлов *.bas", "-", "Период мониторинга"}));
    for (const char *name : {"pmCommNom", "pmCommParam", "pmSetDir", "pmPeriodMon", "pmVievFile", "pmLoadFile",
                             "N7", "pmResume", "pmMon", "pmStop", "N4", "pmBreak", "Quick", "QuickEditor", "SaveProgrAs",
                             "N15", "pmLog", "pmScreenCopy", "pmScreenClear", "pmScreenTimes", "pmScreenHex"})
        QVERIFY2(rig.w().menuItem(QString::fromLatin1(name)), name);
    for (int n = 0; n < 10; ++n) {
        QAction *qc = rig.w().menuItem(QStringLiteral("QC%1").arg(n));
        QVERIFY(qc);
        QCOMPARE(qc->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + n)));
        QCOMPARE(qc->data().toInt(), n);
    }
    // The inert items do nothing: no byte, no box.
    for (const char *name : {"pmPeriodMon", "pmStop", "N4"})
        rig.w().menuItem(QString::fromLatin1(name))->trigger();
    QVERIFY(rig.fake().sent.isEmpty());
    QVERIFY(rig.dialogs.messages.isEmpty() && rig.dialogs.errors.isEmpty());
}

void TestMainWindow::minimumSize()
{
    Rig rig;
    // Five tabs, the button panel and 25 pixels: 576 with 80-pixel tabs.
    const int minWidth = 5 * rig.ui().tabs->tabRect(0).width() + 151 + 25;
    QVERIFY(minWidth >= 576);
    QCOMPARE(rig.w().minimumSize(), QSize(minWidth, 400));
    rig.w().resize(300, 200);
    QCOMPARE(rig.w().size(), QSize(minWidth, 400));
    // The tabs and the button panel still sit side by side.
    QVERIFY(rig.ui().tabs->geometry().right() < rig.ui().buttonPanel->geometry().left());
}

void TestMainWindow::settingsRoundTrip_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("byteSize");
    QTest::addColumn<QString>("dirBas"); // "<program>" stands for the program's folder
    QTest::addColumn<QList<QByteArray>>("written");

    using W = QList<QByteArray>;
    QTest::newRow("no file") << QByteArray() << 2 << 19200 << int(StopBits::One) << 8 << "<program>"
                             << W{"Nom=2", "BaudRate=19200", "StopBits=1", "ByteSize=8", "DirBas=<program>",
                                  "Period=1000"};
    QTest::newRow("one and a half") << QByteArray("[Comm]\r\nStopBits=1.5\r\n") << 2 << 19200
                                    << int(StopBits::OnePointFive) << 8 << "<program>" << W{"StopBits=1.5"};
    QTest::newRow("1.50 is not 1.5") << QByteArray("[Comm]\r\nStopBits=1.50\r\n") << 2 << 19200
                                     << int(StopBits::One) << 8 << "<program>" << W{"StopBits=1"};
    QTest::newRow("two stop bits") << QByteArray("[comm]\r\nstopbits=2\r\n") << 2 << 19200 << int(StopBits::Two)
                                   << 8 << "<program>" << W{"stopbits=2"};
    QTest::newRow("empty folder") << QByteArray("[Directory]\r\nDirBas=\r\n") << 2 << 19200 << int(StopBits::One)
                                  << 8 << "" << W{"DirBas=\r\n"};
    QTest::newRow("period wraps") << QByteArray("[Monitoring]\r\nPeriod=70000\r\n") << 2 << 19200
                                  << int(StopBits::One) << 8 << "<program>" << W{"Period=4464"};
    QTest::newRow("period not a number") << QByteArray("[Monitoring]\r\nPeriod=abc\r\n") << 2 << 19200
                                         << int(StopBits::One) << 8 << "<program>" << W{"Period=1000"};
    QTest::newRow("hex values") << QByteArray("[Comm]\r\nNom=0x3\r\nBaudRate=$2580\r\nByteSize=7\r\n") << 3
                                << 9600 << int(StopBits::One) << 7 << "<program>"
                                << W{"Nom=3", "BaudRate=9600", "ByteSize=7"};
    QTest::newRow("folder kept") << QByteArray("[Directory]\r\nDirBas=/srv/programs\r\n") << 2 << 19200
                                 << int(StopBits::One) << 8 << "/srv/programs" << W{"DirBas=/srv/programs"};

    // Values the port cannot take give the default and are written over at exit.
    const int one = int(StopBits::One);
    QTest::newRow("byte size too large") << QByteArray("[Comm]\r\nByteSize=300\r\n") << 2 << 19200 << one << 8
                                         << "<program>" << W{"ByteSize=8\r\n"};
    QTest::newRow("byte size too small") << QByteArray("[Comm]\r\nByteSize=3\r\n") << 2 << 19200 << one << 8
                                         << "<program>" << W{"ByteSize=8\r\n"};
    QTest::newRow("four data bits") << QByteArray("[Comm]\r\nByteSize=4\r\n") << 2 << 19200 << one << 4
                                    << "<program>" << W{"ByteSize=4\r\n"};
    QTest::newRow("rate zero") << QByteArray("[Comm]\r\nBaudRate=0\r\n") << 2 << 19200 << one << 8 << "<program>"
                               << W{"BaudRate=19200\r\n"};
    QTest::newRow("rate negative") << QByteArray("[Comm]\r\nBaudRate=-9600\r\n") << 2 << 19200 << one << 8
                                   << "<program>" << W{"BaudRate=19200\r\n"};
    QTest::newRow("rate not a number") << QByteArray("[Comm]\r\nBaudRate=fast\r\n") << 2 << 19200 << one << 8
                                       << "<program>" << W{"BaudRate=19200\r\n"};
    QTest::newRow("stop bits garbage") << QByteArray("[Comm]\r\nStopBits=two\r\n") << 2 << 19200 << one << 8
                                       << "<program>" << W{"StopBits=1\r\n"};
    QTest::newRow("port 0") << QByteArray("[Comm]\r\nNom=0\r\n") << 2 << 19200 << one << 8 << "<program>"
                            << W{"Nom=2\r\n"};
    QTest::newRow("port negative") << QByteArray("[Comm]\r\nNom=-3\r\n") << 2 << 19200 << one << 8
                                   << "<program>" << W{"Nom=2\r\n"};
    QTest::newRow("port 255") << QByteArray("[Comm]\r\nNom=255\r\n") << 255 << 19200 << one << 8 << "<program>"
                              << W{"Nom=255\r\n"};
    QTest::newRow("port 256") << QByteArray("[Comm]\r\nNom=256\r\n") << 2 << 19200 << one << 8 << "<program>"
                              << W{"Nom=2\r\n"};
    QTest::newRow("port beyond 16 bits") << QByteArray("[Comm]\r\nNom=70000\r\n") << 2 << 19200 << one << 8
                                         << "<program>" << W{"Nom=2\r\n"};
}

void TestMainWindow::settingsRoundTrip()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, port);
    QFETCH(int, baud);
    QFETCH(int, stopBits);
    QFETCH(int, byteSize);
    QFETCH(QString, dirBas);
    QFETCH(QList<QByteArray>, written);

    Rig rig(Rig::Options{.ini = ini, .activate = false});
    const QString programDir = QFileInfo(rig.path(QStringLiteral("ostrelk"))).absolutePath() + QLatin1Char('/');
    dirBas.replace(QStringLiteral("<program>"), programDir);
    SerialLink &comm = rig.ctx().port;
    QCOMPARE(int(comm.ComPortNo()), port);
    QCOMPARE(comm.BaudRate(), baud);
    QCOMPARE(int(comm.StopBits()), stopBits);
    QCOMPARE(int(comm.ByteSize()), byteSize);
    QCOMPARE(comm.Parity(), Parity::None);
    QCOMPARE(comm.StreamProtocol(), StreamProtocol::Hardware);
    QCOMPARE(rig.settings().programFolder, dirBas);
    QCOMPARE(rig.ctx().openDialog.InitialDir, dirBas);
    QVERIFY(!comm.Active()); // the port waits for the first activation
    // Until the exit writes the settings, the file holds what was written.
    QCOMPARE(readFile(rig.path(QStringLiteral("ostrelk.ini"))), ini);

    rig.w().close();
    const QByteArray file = readFile(rig.path(QStringLiteral("ostrelk.ini")));
    for (QByteArray w : written) {
        w.replace("<program>", QFile::encodeName(programDir));
        QVERIFY2(file.contains(w), file.constData());
    }
    const IniFile back(rig.path(QStringLiteral("ostrelk.ini")));
    for (const char *key : {"Nom", "BaudRate", "StopBits", "ByteSize"})
        QVERIFY2(back.hasKey("Comm", key), key);
    QVERIFY(back.hasKey("Directory", "DirBas"));
    QVERIFY(back.hasKey("Monitoring", "Period"));
}

void TestMainWindow::settingsKeepOtherLines()
{
    const QByteArray ini = "; bench settings\r\n[Ports]\r\nCOM2=/tmp/ttySIM\r\n\r\n[Comm]\r\nNom=2\r\nBaudRate=9600\r\n";
    Rig rig(Rig::Options{.ini = ini, .activate = false});
    QCOMPARE(rig.ctx().port.devicePath(), QStringLiteral("/tmp/ttySIM"));
    rig.w().close();
    const QByteArray file = readFile(rig.path(QStringLiteral("ostrelk.ini")));
    QVERIFY2(file.startsWith("; bench settings\r\n[Ports]\r\nCOM2=/tmp/ttySIM\r\n\r\n[Comm]\r\nNom=2\r\nBaudRate=9600\r\n"),
             file.constData());
}

void TestMainWindow::settingsWriteFailureIsReported()
{
    Rig rig(Rig::Options{.activate = false});
    // A folder where the file should be: it cannot be written.
    QVERIFY(QDir(rig.path(QString())).mkdir(QStringLiteral("ostrelk.ini")));
    rig.w().close();
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY(rig.dialogs.messages[0].contains(rig.path(QStringLiteral("ostrelk.ini"))));
}

// A settings file that is there but could not be read at start: the
// defaults were in force, and writing them would wipe out what the file
// holds. The exit leaves it and says so, once.
void TestMainWindow::unreadableSettingsAreNotWritten()
{
    const QByteArray ini = "[Ports]\r\nCOM2=/dev/ttyUSB3\r\n[Comm]\r\nNom=2\r\nBaudRate=9600\r\n";
    const bool asRoot = ::geteuid() == 0;
    Rig rig(Rig::Options{.ini = ini, .activate = false, .beforeStart = [asRoot](const QString &folder) {
        const QString path = folder + QStringLiteral("/ostrelk.ini");
        // The superuser reads a file of any mode; a folder it cannot read
        // as a file either.
        if (asRoot) {
            QFile::remove(path);
            QDir().mkdir(path);
        } else {
            QFile::setPermissions(path, QFileDevice::WriteOwner);
        }
    }});
    QCOMPARE(rig.ctx().port.BaudRate(), 19200); // the default
    // Readable again meanwhile: still not written, as the values in force
    // are not the file's.
    const QString path = rig.path(QStringLiteral("ostrelk.ini"));
    if (!asRoot)
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    rig.w().close();
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY2(rig.dialogs.messages[0].startsWith(QStringLiteral("Не удалось записать файл настроек %1:\n"
                                                               "при запуске его не удалось прочитать (")
                                                    .arg(path)),
             qPrintable(rig.dialogs.messages[0]));
    QCOMPARE(rig.dialogs.errors, QStringList());
    if (!asRoot)
        QCOMPARE(readFile(path), ini);
}

void TestMainWindow::portOpensOnFirstActivationOnly()
{
    Rig rig(Rig::Options{.activate = false});
    // The scroll-back is there from the start, whatever the window's height.
    QCOMPARE(rig.w().receivePath().capacity(), 10000);
    QCOMPARE(rig.fake().openCount, 0);
    rig.activate();
    QCOMPARE(rig.fake().openCount, 1);
    QCOMPARE(rig.fake().openedLocation, QStringLiteral("/dev/ttyS1"));
    // A return from a modal window activates the window again.
    rig.activateAgain();
    rig.ctx().port.setActive(false);
    rig.activateAgain();
    QCOMPARE(rig.fake().openCount, 1);
}

void TestMainWindow::failedOpenIsReportedAndActivationCompletes()
{
    Rig rig(Rig::Options{.activate = false});
    rig.fake().failOpen = true;
    rig.fake().openError = QStringLiteral("Permission denied");
    rig.activate();
    QCOMPARE(rig.status(), QStringLiteral("Com порт не открыт"));
    QCOMPARE(rig.dialogs.errors,
             QStringList{QStringLiteral("Device \"COM2\" (/dev/ttyS1) Open Error !!!\rPermission denied")});
    QVERIFY(rig.w().receivePath().capacity() > 0);
    rig.activateAgain();
    QCOMPARE(rig.dialogs.errors.size(), 1); // no second try
    // With the port closed every send says so, naming the port.
    rig.enter(QStringLiteral("X"));
    QCOMPARE(rig.status(), QStringLiteral("Com порт COM2 (/dev/ttyS1) не открыт"));
}

void TestMainWindow::showTerminalModeRestoresView()
{
    Rig rig;
    const Controls &ui = rig.ui();
    ui.commandLine->setEnabled(false);
    ui.commandLine->hide();
    ui.quickName->show();
    ui.buttonPanel->hide();
    ui.runButton->setEnabled(false);
    ui.screen->hide();
    ui.viewer->show();
    ui.quickList->show();
    ui.screenCaption->setText(QStringLiteral("x"));
    ui.commandCaption->setText(QStringLiteral("y"));
    ui.statusBar->setSimpleText(QStringLiteral("kept"));
    rig.w().views().selectTab(2);
    rig.w().showTerminal();
    QVERIFY(ui.commandLine->isVisible() && ui.commandLine->isEnabled());
    QVERIFY(!ui.quickName->isVisible());
    QVERIFY(ui.buttonPanel->isVisible() && ui.runButton->isEnabled());
    QVERIFY(ui.screen->isVisible() && !ui.viewer->isVisible() && !ui.quickList->isVisible());
    QCOMPARE(ui.screenCaption->text(), QStringLiteral("Windows - Терминал"));
    QCOMPARE(ui.commandCaption->text(), QStringLiteral("Командная строка"));
    QTRY_VERIFY(ui.commandLine->hasFocus());
    QCOMPARE(ui.tabs->currentIndex(), 2);
    QCOMPARE(rig.status(), QStringLiteral("kept"));
}

void TestMainWindow::tabFromCodeDoesNotSwitchView()
{
    Rig rig;
    rig.ui().screen->hide();
    rig.w().views().selectTab(1);
    rig.w().views().selectTab(0);
    QVERIFY(!rig.ui().screen->isVisible());
    // The operator's choice of the first tab does.
    rig.ui().tabs->setCurrentIndex(1);
    rig.ui().tabs->setCurrentIndex(0);
    QVERIFY(rig.ui().screen->isVisible());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
