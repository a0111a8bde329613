#include "app/AppDelegate.h"

AppDelegate::AppDelegate(QObject *parent) : QObject(parent) {}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::didFinishLaunching()
{
    return true;
}
