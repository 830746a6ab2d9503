#include "formatdialog.h"
#include "system/dialogs.h"
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {
QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

int selectedRow(const QListWidget &list)
{
    const QList<QListWidgetItem *> selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.first());
}
} // namespace

FormatDialog::FormatDialog(QListWidget &variableList, varformat::VarFormats &formats, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_list(variableList), m_formats(formats)
{
    setObjectName(QStringLiteral("FVidVar"));
    setWindowTitle(QStringLiteral("Вид переменной"));
    setFont(parent ? parent->font() : font());

    nameCaption = label(this, "Label1", QStringLiteral("Переменная: "));
    nameLabel = label(this, "labImVar", QString());
    // A name of any length shows whole up to the dialog's width; the dialog
    // starts wide enough for some twenty-five letters of it.
    nameLabel->setMinimumWidth(fontMetrics().averageCharWidth() * 25);
    formatCaption = label(this, "Label3", QStringLiteral("Вид: "));

    formatBox = new QComboBox(this);
    formatBox->setObjectName(QStringLiteral("cbVidVar"));
    // A choice of the three: a typed word that names no format did nothing.
    formatBox->addItems(varformat::formatItems());

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("btnOk"));
    okButton->setDefault(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(nameCaption, 0, 0, Qt::AlignRight);
    grid->addWidget(nameLabel, 0, 1, 1, 2);
    grid->addWidget(formatCaption, 1, 0, Qt::AlignRight);
    grid->addWidget(formatBox, 1, 1);
    grid->addWidget(okButton, 2, 1);
    grid->setColumnStretch(2, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}

void FormatDialog::run(Dialogs &dialogs)
{
    takeSelectedEntry();
    if (m_row < 0)
        return;
    dialogs.exec(*this);
    // Closing is the last loss of focus, whether or not the window system
    // reported it.
    storeFormat();
    m_row = -1;
}

void FormatDialog::takeSelectedEntry()
{
    m_row = selectedRow(m_list);
    if (m_row < 0 || m_row >= m_formats.size()) {
        m_row = -1;
        return;
    }
    nameLabel->setText(m_list.item(m_row)->text());
    formatBox->setCurrentIndex(int(m_formats[m_row]));
}

void FormatDialog::storeFormat()
{
    if (m_row < 0 || m_row >= m_formats.size())
        return;
    if (const auto chosen = varformat::formatOfText(formatBox->currentText()))
        m_formats[m_row] = *chosen;
}

bool FormatDialog::event(QEvent *e)
{
    // Only while shown for an entry: the window system may report the
    // loss of focus of a closed dialog late.
    if (m_row >= 0) {
        if (e->type() == QEvent::WindowActivate)
            takeSelectedEntry();
        else if (e->type() == QEvent::WindowDeactivate)
            storeFormat();
    }
    return QDialog::event(e);
}
