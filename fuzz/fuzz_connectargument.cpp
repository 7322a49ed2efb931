// The connect argument taken from an operator's answer, read as windows-1250 like the reply.
#include "control/ConnectArgument.h"
#include "FuzzCheck.h"
#include "helpdesk/Windows1250.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString answer = Windows1250::decode(fuzzBytes(data, size));
    const QString argument = connectArgument(answer);
    fuzzCheck(answer.endsWith(argument), "the argument is the answer's tail");
    const qsizetype separator = answer.indexOf(u';');
    if (separator < 0) {
        fuzzCheck(argument == answer, "an answer without ';' is the argument");
    } else {
        // Only the first ';' splits: any later one stays in the argument.
        fuzzCheck(argument.size() == answer.size() - separator - 1, "everything after the first ';'");
        fuzzCheck(argument.count(u';') == answer.count(u';') - 1, "later ';' kept");
    }
    return 0;
}
