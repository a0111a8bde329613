/*
 * Tracks the current flow in one file-local pointer, set on construction and put back on
 * destruction.
 */
#include "signin/SignInFlow.h"

namespace {
SignInFlow *g_current = nullptr;
} // namespace

SignInFlow *SignInFlow::current()
{
    return g_current;
}

SignInFlow::SignInFlow() : m_previous(g_current)
{
    g_current = this;
}

SignInFlow::~SignInFlow()
{
    // Destroying a flow that is not the current one leaves the pointer alone.
    if (g_current == this)
        g_current = m_previous;
}
