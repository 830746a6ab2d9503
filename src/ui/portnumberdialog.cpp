#include "portnumberdialog.h"
#include "serial/comm.h"
#include "controller/statusline.h"
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <utility>

namespace {
// The caption's red, dark enough to read on a light dialog and light
// enough on a dark one.
QColor readableRed(const QPalette &p)
{
    return p.color(QPalette::Window).lightness() < 128 ? QColor(0xFF, 0x70, 0x70) : QColor(0xB0, 0, 0);
}

QFont dialogFont(int pixelSize)
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(pixelSize);
    return f;
}
} // namespace

PortNumberDialog::PortNumberDialog(SerialLink &comm, StatusLine &status, WindowLook &look,
                     PresentPortsSource presentPorts, PortFactsSource portFacts, QWidget *parent)
    : QDialog(parent), m_comm(comm), m_status(status), m_look(look), m_presentPorts(std::move(presentPorts)),
      m_portFacts(std::move(portFacts))
{
    setObjectName(QStringLiteral("FCommNom"));
    setWindowTitle(QStringLiteral("Номер Comm порта"));
    setFont(dialogFont(11));

    // Created in tab order: the box first, then "Отмена", then "OK".
    portBox = new QComboBox(this);
    portBox->setObjectName(QStringLiteral("nrDeviceBox1"));
    portBox->setEditable(false);
    portBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    cancelButton->setObjectName(QStringLiteral("Button1"));
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("Button2"));
    // Enter in the box must not press a button the operator did not choose.
    cancelButton->setAutoDefault(false);
    okButton->setAutoDefault(false);
    setTabOrder(portBox, cancelButton);
    setTabOrder(cancelButton, okButton);

    portsCaption = new QLabel(QStringLiteral("Доступные Comm порты"), this);
    portsCaption->setObjectName(QStringLiteral("Label1"));
    QFont bold = dialogFont(13);
    bold.setBold(true);
    portsCaption->setFont(bold);
    QPalette pal = portsCaption->palette();
    pal.setColor(QPalette::WindowText, readableRed(palette()));
    portsCaption->setPalette(pal);

    lineLabel = new QLabel(this);
    lineLabel->setObjectName(QStringLiteral("lblLine"));

    // The caption over the box, the line in force under it; the buttons in
    // a column at the right, "Отмена" level with the caption, "OK" with the
    // box. The dialog is never smaller than what shows every text whole.
    auto *grid = new QGridLayout(this);
    const int gap = fontMetrics().averageCharWidth();
    grid->setHorizontalSpacing(3 * gap);
    grid->addWidget(portsCaption, 0, 0, 1, 2);
    grid->setColumnMinimumWidth(0, 5 * gap);
    grid->addWidget(portBox, 1, 1);
    grid->addWidget(lineLabel, 2, 0, 1, 2);
    grid->addWidget(cancelButton, 0, 2);
    grid->addWidget(okButton, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    grid->setSizeConstraint(QLayout::SetMinimumSize);

    refresh();
    resize(minimumSizeHint());

    connect(&m_comm, &SerialLink::openChanged, this, [this](bool open) {
        showLine();
        if (open && std::exchange(m_nameWhenOpen, false))
            nameOpenPort();
    });
    connect(&m_comm, &SerialLink::openFailed, this, [this] { m_nameWhenOpen = false; });
    connect(&m_comm, &SerialLink::lineRefused, this, &PortNumberDialog::showLine);
    m_rescan.setInterval(RescanMs);
    connect(&m_rescan, &QTimer::timeout, this, &PortNumberDialog::refresh);

    // A port that fails to open is told by the port commands, which hear
    // every failure; the dialog stays.
    connect(portBox, &QComboBox::activated, this, &PortNumberDialog::retargetToEntry);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(okButton, &QPushButton::clicked, this, &PortNumberDialog::openChosenPort);
}

void PortNumberDialog::refresh()
{
    QList<PortEntry> entries = presentPortEntries(m_presentPorts ? m_presentPorts() : QStringList(), m_comm.portMap());
    QList<PortFacts> facts;
    for (const PortEntry &e : entries)
        facts << (m_portFacts ? m_portFacts(e.path) : PortFacts{});
    QStringList texts;
    for (qsizetype i = 0; i < entries.size(); ++i)
        texts << portEntryText(entries[i], facts[i]);
    QStringList shown;
    for (int i = 0; i < portBox->count(); ++i)
        shown << portBox->itemText(i);
    m_entries = entries;
    m_facts = facts;
    if (texts != shown || portBox->count() == 0) {
        // An open popup would lose its place: the list changes while closed.
        portBox->clear();
        for (qsizetype i = 0; i < entries.size(); ++i)
            portBox->addItem(texts[i], entries[i].number);
        layOut();
    }
    showCurrentPort();
}

void PortNumberDialog::layOut()
{
    // The open list shows the longest entry whole; the closed box follows
    // its contents through the layout.
    portBox->view()->setMinimumWidth(portBox->view()->sizeHintForColumn(0) + 8);
    portBox->updateGeometry();
}

void PortNumberDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    m_rescan.start();
}

void PortNumberDialog::hideEvent(QHideEvent *e)
{
    m_rescan.stop();
    QDialog::hideEvent(e);
}

QList<int> PortNumberDialog::listedPorts() const
{
    QList<int> out;
    for (int i = 0; i < portBox->count(); ++i)
        out << portBox->itemData(i).toInt();
    return out;
}

void PortNumberDialog::showCurrentPort()
{
    portBox->setCurrentIndex(portBox->findData(int(m_comm.portNumber())));
    showLine();
}

void PortNumberDialog::showLine()
{
    lineLabel->setText(QStringLiteral("Линия: ") + lineText(m_comm.lineSettings()));
}

void PortNumberDialog::retargetToEntry(int index)
{
    const QVariant data = portBox->itemData(index);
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
            if (n == m_comm.portNumber() && m_comm.isOpen()) {
                // The same number now names the link to the same device.
                showCurrentPort();
                return;
            }
        }
    }
    if (n == m_comm.portNumber())
        return;
    // The number changes even when the new port fails to open, and the box
    // must say which number is in force.
    m_comm.setPortNumber(n);
    showCurrentPort();
}

void PortNumberDialog::openChosenPort()
{
    const OpenResult result = m_comm.open();
    // The dialog stays for another choice after a failure.
    if (result.failed())
        return;
    if (result.opened())
        nameOpenPort();
    // A network server answers later; the port is named if it opens.
    m_nameWhenOpen = result.pending();
    accept();
}

void PortNumberDialog::nameOpenPort()
{
    m_status.setStatus(QStringLiteral("Терминал: "));
    m_look.setWindowCaption(QStringLiteral("Терминал: Comm ") + QString::number(m_comm.portNumber()));
}
