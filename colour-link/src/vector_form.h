// Which form of the transfer's arithmetic runs: the portable one, or one
// in wider vector lanes where the processor has them. Every form gives the
// same bytes.
#pragma once

namespace tincal {

enum class VectorForm { Portable, Avx2 };

bool processorHas(VectorForm form);

// The form transfers take: the widest the processor has, unless set.
VectorForm vectorForm();
// For tests, which hold every form the processor has to the same bytes.
void setVectorForm(VectorForm form);

}  // namespace tincal
