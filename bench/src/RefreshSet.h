#pragma once

#include <string>
#include <vector>

class BarePg;
class SimControl;

// The open shipments of the refresh measurements (`bench_refresh_set`), renumbered to AWBs and pickup orders that
// the simulator holds, so that a bulk refresh finds each of them at the courier.
class RefreshSet
{
public:
    // What the simulator is told to show before every pass.
    static constexpr int awbEvents = 4;
    static constexpr int orderEvents = 2;

    // Resets the simulator and books one AWB with its order for every shipment of the set.
    RefreshSet(BarePg& pg, SimControl& sim);

    int size() const { return static_cast<int>(m_awbs.size()); }
    // The rows back to the set's statuses, dated from today, and the courier's events as at the first pass.
    void prepare();

private:
    BarePg& m_pg;
    SimControl& m_sim;
    std::vector<std::string> m_awbs;
    std::vector<std::string> m_orders;
};
