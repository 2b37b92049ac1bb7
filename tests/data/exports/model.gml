graph [
 directed 1
node [
 id "Net income/yr"
 label "Net income/yr"
]
node [
 id "Price"
 label "Price"
]
node [
 id "price_1"
 label "price"
]
node [
 id "Cost"
 label "Cost"
]
node [
 id "Summary"
 label "Summary"
]
node [
 id "Quality"
 label "Quality"
]
node [
 id "Gain/Loss"
 label "Gain/Loss"
]
edge [
 source "Net income/yr"
 target "Price"
]
edge [
 source "Net income/yr"
 target "price_1"
]
edge [
 source "price_1"
 target "Cost"
]
edge [
 source "Summary"
 target "price_1"
]
edge [
 source "Summary"
 target "Quality"
]
edge [
 source "Summary"
 target "Gain/Loss"
]
]
