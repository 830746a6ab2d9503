#include "tfcommnom.h"
#include "platform/comm.h"
#include "platform/dialogs.h"
#include "terminal/statusline.h"
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace {
// Wide enough for a name and a device path such as "COM33  /dev/ttyUSB0";
// the box grows for longer paths, and the dialog with it.
constexpr int kBoxWidth = 184;
constexpr int kGap = 8;

QFont dialogFont(int pixelSize)
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(pixelSize);
    return f;
}
} // namespace

TFCommNom::TFCommNom(TnrComm &comm, Dialogs &dialogs, StatusLine &status, WindowLook &look,
                     PresentPortsSource presentPorts, PortFactsSource portFacts, QWidget *parent)
    : QDialog(parent), m_comm(comm), m_status(status), m_look(look), m_presentPorts(std::move(presentPorts)),
      m_portFacts(std::move(portFacts))
{
    setObjectName(QStringLiteral("FCommNom"));
    setWindowTitle(QStringLiteral("FCommNom"));
    setFont(dialogFont(11));
    setGeometry(262, 219, 346, 113);

    // Created in tab order: the box first, then "Отмена", then "OK".
    nrDeviceBox1 = new QComboBox(this);
    nrDeviceBox1->setObjectName(QStringLiteral("nrDeviceBox1"));
    nrDeviceBox1->setEditable(false);
    nrDeviceBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    Button1 = new QPushButton(QStringLiteral("Отмена"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(248, 8, 75, 25);
    Button2 = new QPushButton(QStringLiteral("OK"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(248, 48, 75, 25);
    // Enter in the box must not press a button the operator did not choose.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    setTabOrder(nrDeviceBox1, Button1);
    setTabOrder(Button1, Button2);

    Label1 = new QLabel(QStringLiteral("Доступные Comm порты"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = dialogFont(13);
    bold.setBold(true);
    Label1->setFont(bold);
    QPalette pal = Label1->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(pal);
    // The design's 178 x 16, or what the installed font needs for the text.
    const QFontMetrics fm(bold);
    Label1->setGeometry(8, 16, std::max(178, fm.horizontalAdvance(Label1->text()) + 2),
                        std::max(16, fm.height()));

    lblLine = new QLabel(this);
    lblLine->setObjectName(QStringLiteral("lblLine"));

    refresh();
    resize(minimumSize());

    connect(&m_comm, &TnrComm::activeChanged, this, &TFCommNom::showLine);
    connect(&m_comm, &TnrComm::lineRefused, this, &TFCommNom::showLine);
    m_rescan.setInterval(RescanMs);
    connect(&m_rescan, &QTimer::timeout, this, &TFCommNom::refresh);

    // Every handler runs under the guard: a port that fails to open ends
    // the handler and its text goes to the error box, the dialog stays.
    Dialogs *d = &dialogs;
    connect(nrDeviceBox1, &QComboBox::activated, this,
            [this, d](int index) { d->guard([&] { nrDeviceBox1Change(index); }); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button2, &QPushButton::clicked, this, dialogs.guarded([this] { Button2Click(); }));
}

void TFCommNom::refresh()
{
    QList<PortEntry> entries = presentPortEntries(m_presentPorts ? m_presentPorts() : QStringList(), m_comm.portMap());
    QList<PortFacts> facts;
    for (const PortEntry &e : entries)
        facts << (m_portFacts ? m_portFacts(e.path) : PortFacts{});
    QStringList texts;
    for (qsizetype i = 0; i < entries.size(); ++i)
        texts << portEntryText(entries[i], facts[i]);
    QStringList shown;
    for (int i = 0; i < nrDeviceBox1->count(); ++i)
        shown << nrDeviceBox1->itemText(i);
    m_entries = entries;
    m_facts = facts;
    if (texts != shown || nrDeviceBox1->count() == 0) {
        // An open popup would lose its place: the list changes while closed.
        nrDeviceBox1->clear();
        for (qsizetype i = 0; i < entries.size(); ++i)
            nrDeviceBox1->addItem(texts[i], entries[i].number);
        layOut();
    }
    showCurrentPort();
}

void TFCommNom::layOut()
{
    const QSize box = nrDeviceBox1->sizeHint();
    nrDeviceBox1->setGeometry(56, 48, std::max(kBoxWidth, box.width()), box.height());
    nrDeviceBox1->view()->setMinimumWidth(nrDeviceBox1->view()->sizeHintForColumn(0) + 8);
    // Under the label and the box, left of the buttons.
    const QRect boxRect = nrDeviceBox1->geometry();
    lblLine->setGeometry(Label1->x(), boxRect.bottom() + 1 + kGap, boxRect.right() - Label1->x(),
                         std::max(16, QFontMetrics(font()).height()));

    // The buttons keep their column right of the label and the box; the
    // dialog is never made smaller than what shows every text in full.
    const int buttonsLeft =
        std::max(248, std::max(Label1->geometry().right(), nrDeviceBox1->geometry().right()) + 1 + kGap);
    Button1->move(buttonsLeft, Button1->y());
    Button2->move(buttonsLeft, Button2->y());
    const QSize smallest(std::max(346, buttonsLeft + Button2->width() + 23),
                         std::max(113, lblLine->geometry().bottom() + 1 + kGap));
    setMinimumSize(smallest);
    if (width() < smallest.width() || height() < smallest.height())
        resize(smallest.expandedTo(size()));
}

void TFCommNom::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    m_rescan.start();
}

void TFCommNom::hideEvent(QHideEvent *e)
{
    m_rescan.stop();
    QDialog::hideEvent(e);
}

QList<int> TFCommNom::listedPorts() const
{
    QList<int> out;
    for (int i = 0; i < nrDeviceBox1->count(); ++i)
        out << nrDeviceBox1->itemData(i).toInt();
    return out;
}

void TFCommNom::showCurrentPort()
{
    nrDeviceBox1->setCurrentIndex(nrDeviceBox1->findData(int(m_comm.ComPortNo())));
    showLine();
}

void TFCommNom::showLine()
{
    lblLine->setText(QStringLiteral("Линия: ") + lineText(m_comm.lineSettings()));
}

void TFCommNom::nrDeviceBox1Change(int index)
{
    const QVariant data = nrDeviceBox1->itemData(index);
    if (!data.isValid())
        return;
    const auto n = quint16(data.toInt());
    // A device outside the rule gets its number for good; a USB adapter is
    // found by its by-id link after a re-plug under another number.
    if (index >= 0 && index < m_entries.size() && m_entries[index].number == n) {
        const PortEntry &e = m_entries[index];
        const QString byId = m_facts.value(index).byIdPath;
        const QString target = !byId.isEmpty() ? byId : e.path;
        if (e.unmapped || (!byId.isEmpty() && m_comm.portMap().value(n) != byId)) {
            m_comm.addPortMapping(n, target);
            m_entries[index].unmapped = false;
            m_entries[index].path = target;
            if (n == m_comm.ComPortNo() && m_comm.Active()) {
                // The same number now names the link to the same device.
                showCurrentPort();
                return;
            }
        }
    }
    if (n == m_comm.ComPortNo())
        return;
    // The number changes even when the new port fails to open, and the box
    // must say which number is in force.
    try {
        m_comm.setComPortNo(n);
    } catch (...) {
        showCurrentPort();
        throw;
    }
    showCurrentPort();
}

void TFCommNom::Button2Click()
{
    m_comm.setActive(true);
    if (m_comm.Active()) {
        m_status.setStatus(QStringLiteral("Терминал: "));
        m_look.setWindowCaption(QStringLiteral("Терминал: Comm ") + QString::number(m_comm.ComPortNo()));
    }
    accept();
}
