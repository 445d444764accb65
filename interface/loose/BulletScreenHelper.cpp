/*
 * Copies the board's sample lines at creation and looks the board up at start.
 */
#include "interface/loose/BulletScreenHelper.h"

#include "interface/loose/BulletScreen.h"

void BulletScreenHelper::onCreated() { bulletScreenComments = BulletScreen::sampleComments(); }

void BulletScreenHelper::onStart() { bulletScreen = getComponent<BulletScreen>(); }
