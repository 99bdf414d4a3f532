// The wait cursor over every window of the program while a long piece of work runs.
#pragma once

namespace synview {

// Shows the wait cursor from construction to destruction, on every path out of the scope
// (exceptions included). Nested helpers stack: the cursor comes back when the last one goes.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace synview
