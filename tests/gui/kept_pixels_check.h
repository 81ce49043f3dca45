#pragma once
// A view that copies back the pixels it painted last must look, after each
// of a run of changes, exactly as a new view brought to the same state,
// which paints everything anew.

#include <gtest/gtest.h>
#include <QImage>

#include <cstddef>
#include <functional>
#include <vector>

namespace guitest {

template <class View>
struct ViewStep {
    const char* what;
    std::function<void(View&)> apply;
};

template <class View>
void expectLooksLikeANewViewAfterEachStep(const std::vector<ViewStep<View>>& steps) {
    const auto look = [](View& v) { return v.viewport()->grab().toImage(); };
    // Shown, so that sizes and scroll bars follow at once.
    View kept;
    kept.resize(300, 150);
    kept.show();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].what);
        steps[i].apply(kept);
        View fresh;
        fresh.resize(300, 150);
        fresh.show();
        for (std::size_t j = 0; j <= i; ++j) steps[j].apply(fresh);
        const QImage expected = look(fresh);
        EXPECT_EQ(look(kept), expected);
        EXPECT_EQ(look(kept), expected);
    }
}

}  // namespace guitest
