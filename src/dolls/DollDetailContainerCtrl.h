#pragma once

#include "platform/ui/ViewController.h"

class DollDetailCtrl;

// The pushed doll detail screen: the custom bar ("娃娃详情") over the embedded detail. Four variants by
// identifier, one per shipping status ("DollDetailContainerCtrl", "..._New", "..._Sending", "..._Send");
// only the stored doll's variant carries the exchange and shipping buttons.
class DollDetailContainerCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DollDetailContainerCtrl)
public:
    explicit DollDetailContainerCtrl(const QString &identifier = QStringLiteral("DollDetailContainerCtrl"),
                                     QWidget *parent = nullptr);
    ~DollDetailContainerCtrl() override;

    QString identifier() const { return m_identifier; }
    QWidget *containerView() const { return m_containerView; }
    DollDetailCtrl *detail() const { return m_detail; }

    static const QStringList &identifiers();

protected:
    void viewDidLoad() override;

private:
    QString m_identifier;
    QWidget *m_containerView = nullptr;
    DollDetailCtrl *m_detail = nullptr;
};
