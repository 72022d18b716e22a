/*
 * Shows the jigsaw window modally over the owner's window, maximised, and returns once the player
 * closes it.
 */
#include "jigsawgame.h"

#include "frmpintu.h"

#include <QWidget>

void ShowJigsawGame(QWidget* owner, const QImage& shownSpreadPage, const QImage& cover)
{
    TFrm_Pintu game(shownSpreadPage, cover, owner);
    if (owner)
        game.setGeometry(owner->window()->geometry());
    game.setWindowState(game.windowState() | Qt::WindowMaximized);
    game.exec();
}
