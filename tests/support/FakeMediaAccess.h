#pragma once

#include "widgets/MediaAccess.h"

#include <map>

// Media access as a test sets it: a source is absent unless made available; its state follows its
// availability (granted or restricted) unless set; a question gets the state unless an answer is set.
class FakeMediaAccess final : public clawplay::MediaAccess::Provider
{
public:
    using Source = clawplay::MediaAccess::Source;
    using State = clawplay::MediaAccess::State;

    std::map<Source, bool> available;
    std::map<Source, State> states;
    std::map<Source, State> answers;

    bool isSourceAvailable(Source source) const override
    {
        const auto it = available.find(source);
        return it != available.end() && it->second;
    }
    State state(Source source) const override
    {
        const auto it = states.find(source);
        if (it != states.end())
            return it->second;
        return isSourceAvailable(source) ? State::Granted : State::Restricted;
    }
    State requestAnswer(Source source) const override
    {
        const auto it = answers.find(source);
        return it != answers.end() ? it->second : state(source);
    }
};
