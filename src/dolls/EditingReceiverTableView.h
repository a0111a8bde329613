#pragma once

#include <QScrollArea>

// The delivery address form's table: the form's rows on white, sections parted by 10-point gaps of
// #f0f1f2. Hit testing is the scroll area's own.
class EditingReceiverTableView final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditingReceiverTableView)
public:
    explicit EditingReceiverTableView(QWidget *parent = nullptr);
    ~EditingReceiverTableView() override;

    QWidget *content() const { return m_content; }

private:
    QWidget *m_content;
};
