#pragma once

#include "platform/ui/ISBackgroundView.h"

// The container of the preview's strip: filled with 0.16 grey. Main thread only.
class MMListBackgroundView : public ISBackgroundView
{
    Q_OBJECT

public:
    explicit MMListBackgroundView(QWidget *parent = nullptr);
    ~MMListBackgroundView() override;
};
