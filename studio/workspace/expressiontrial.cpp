#include "studio/workspace/expressiontrial.h"

#include "core/binding/valueconversion.h"
#include "core/expr/expression.h"
#include "core/expr/expressionreferences.h"
#include "core/i18n/translator.h"
#include "core/project/datapoints.h"
#include "gui/tablelook.h"
#include "kit/components/basic/label.h"
#include "kit/components/view/itemviews.h"
#include "studio/workspace/pointdialogs.h"

#include <QHash>
#include <QHeaderView>
#include <QTableWidgetItem>
#include <QVBoxLayout>

namespace vtl {

namespace {

constexpr int kTrialRowHeight = 30;
constexpr int kTrialRowsShown = 4;

QString defaultSample(const QJsonObject &logic, const QString &name)
{
    const QJsonObject point = findDataPoint(logic, name);
    if (!point.contains(QLatin1String("initialValue")))
        return QStringLiteral("0");
    return valueToText(point.value(QLatin1String("initialValue")).toVariant());
}

} // namespace

ExpressionTrial::ExpressionTrial(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SableQt::StrongBodyLabel(translateText("表达式试算"), this));

    auto *table = new SableQt::TableWidget(this);
    m_inputs = table;
    table->setObjectName(QStringLiteral("expressionTrialInputs"));
    setupTableView(table, kTrialRowHeight);
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({translateText("依赖数据点"), translateText("试算输入")});
    table->setColumnWidth(0, 160);
    table->horizontalHeader()->setStretchLastSection(true);
    table->hide();
    layout->addWidget(table);

    m_result = new SableQt::BodyLabel(this);
    m_result->setObjectName(QStringLiteral("expressionTrialResult"));
    m_result->setTextFormat(Qt::PlainText);
    m_result->setWordWrap(true);
    layout->addWidget(m_result);

    connect(table, &QTableWidget::itemChanged, this, [this] { evaluate(); });
    connect(table->verticalHeader(), &QHeaderView::sectionResized, this, [this] { fitTableHeight(); });
    connect(table->horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] { fitTableHeight(); });
}

ExpressionTrial::~ExpressionTrial()
{
    // The table and its headers outlive this part of the object and still report geometry
    // changes while QWidget deletes them; nothing of the trial may answer then.
    m_inputs->disconnect(this);
    m_inputs->verticalHeader()->disconnect(this);
    m_inputs->horizontalHeader()->disconnect(this);
}

void ExpressionTrial::setExpression(const QString &expression, const QJsonObject &logic)
{
    m_expression = expression;
    const QStringList references = expressionReferences(expression);
    if (references != m_names) {
        QHash<QString, QString> typed;
        for (int r = 0; r < m_names.size() && r < m_inputs->rowCount(); ++r) {
            if (const QTableWidgetItem *item = m_inputs->item(r, 1))
                typed.insert(m_names.at(r), item->text());
        }
        const bool blocked = m_inputs->blockSignals(true);
        m_names = references;
        m_inputs->setRowCount(int(m_names.size()));
        for (int r = 0; r < m_names.size(); ++r) {
            const QString &name = m_names.at(r);
            auto *nameItem = new QTableWidgetItem(name);
            nameItem->setFlags(nameItem->flags() & ~Qt::ItemIsEditable);
            m_inputs->setItem(r, 0, nameItem);
            const auto kept = typed.constFind(name);
            m_inputs->setItem(r, 1, new QTableWidgetItem(kept != typed.cend() ? *kept : defaultSample(logic, name)));
        }
        m_inputs->blockSignals(blocked);
    }
    m_inputs->setVisible(!m_names.isEmpty());
    fitTableHeight();
    evaluate();
}

void ExpressionTrial::evaluate()
{
    const QVariant value = evaluateExpression(m_expression, QVariant(), [this](const QString &name) -> QVariant {
        const int row = int(m_names.indexOf(name));
        if (row < 0)
            return QVariant();
        const QTableWidgetItem *item = m_inputs->item(row, 1);
        return parseValueText(item ? item->text() : QString()).toVariant();
    });
    m_result->setText(value.isValid() ? translateText("试算结果 %1").arg(valueToText(value))
                                      : translateText("表达式无法得出有效结果"));
}

void ExpressionTrial::fitTableHeight()
{
    int height = 2 * m_inputs->frameWidth() + m_inputs->horizontalHeader()->height();
    for (int r = 0; r < m_inputs->rowCount() && r < kTrialRowsShown; ++r)
        height += m_inputs->rowHeight(r);
    if (height != m_inputs->minimumHeight())
        m_inputs->setFixedHeight(height);
}

} // namespace vtl
