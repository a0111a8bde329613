#pragma once

#include "lobby/HomeCell.h"
#include "lobby/HomeCtrl.h"

#include <QLabel>

// The lobby's group card the player sees under `name`, or nullptr.
inline HomeCell *lobbyCellNamed(HomeCtrl *home, const QString &name)
{
    for (HomeCell *cell : home->visibleCells()) {
        if (cell->nameLabel()->text() == name)
            return cell;
    }
    return nullptr;
}
