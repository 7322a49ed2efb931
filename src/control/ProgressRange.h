#pragma once

// The progress bar's range and step, shared by the window, the pulse that drives it and the tests'
// recorder. A step past the maximum starts again at 0.
namespace ProgressRange {

constexpr int Maximum = 1500;
constexpr int Step = 10;
constexpr int StepsPerSweep = Maximum / Step; // one sweep from empty to full

} // namespace ProgressRange
