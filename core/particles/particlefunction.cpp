/*
 * Evaluates constants and member reads, and runs a whole stream for one particle.
 * RunParticleStream moves the stack's top below an operation's arguments, calls Evaluate, then
 * takes the new top as the height for the next operation. The first failure ends the run.
 */
#include "core/particles/particlefunction.h"

#include <algorithm>
#include <filesystem>

#include "core/foundation/tlog.h"

namespace LF50 {

template <int N>
FPush<N>::FPush(const float* values)
{
    std::copy_n(values, N, mValues);
}

template <int N>
bool FPush<N>::Evaluate(TParticleContext&, TParticleValueStack& stack)
{
    return stack.Push(mValues, N);
}

template class FPush<1>;
template class FPush<2>;
template class FPush<3>;
template class FPush<4>;

bool FGetParticleParam::Evaluate(TParticleContext& context, TParticleValueStack& stack)
{
    // A negative base names a data source of the host, which pushes the value itself; without such
    // a source the stream fails.
    if (mBase < 0) {
        TParticleFunction* source = stack.Host().GetDataSource(mBase);
        return source && source->Evaluate(context, stack);
    }
    if (mBase + mSize > context.record.FloatCount()) {
        LogLine(TString::Format("[FGetParticleParam::Evaluate] member %d+%d lies outside the record of %d floats",
                                int(mBase), int(mSize), int(context.record.FloatCount())));
        return false;
    }
    return stack.Push(context.record.Data() + mBase, mSize);
}

bool RunParticleStream(const TParticleStream& stream, TParticleContext& context, TParticleValueStack& stack)
{
    stack.Reset();
    int32_t height = 0;
    for (const TParticleStreamOp& op : stream) {
        if (height < op.argumentCount) {
            LogLine(TString::Format("[TLuaParticleSystem::RunStream] %s wants %d arguments, the stack holds %d",
                                    op.function->GetClassName(), int(op.argumentCount), int(height)));
            return false;
        }
        // Dropping the top discards the arguments once the operation ends: height 3 with two
        // arguments sets the top to 1, and one result makes the height 2.
        stack.SetTop(height - op.argumentCount);
        stack.SetArgumentCount(op.argumentCount);
        if (!op.function->Evaluate(context, stack)) {
            return false;
        }
        height = stack.Top();
        stack.SetHeight(height);
    }
    return true;
}

void ReportParticleFailure(const char* file, int line, const TString& message)
{
    const std::string stem = std::filesystem::path(file).stem().string();
    LogLine(TString::Format("%s(%d): %s", stem.c_str(), line, message));
}

} // namespace LF50
