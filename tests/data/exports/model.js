ZOLm.model = {
name: "Export \"demo\"",
description: "Yearly figures \/ caf\u00E9",
version: "5.02",
created: "2026-01-31T12:34:56",
attributes: [
  {
    id: "net_income_yr",
    name: "Net income\/yr",
    description: "What is left \"net\"",
    indent: "",
    attributes: [
      {
        id: "price",
        name: "Price",
        description: "Sale price",
        indent: "*",
        attributes: [
        ],
        scale: {
          order: "descending",
          values: [
            {
              name: "cheap",
              description: "",
              group: "good",
            },
            {
              name: "dear",
              description: "",
              group: "bad",
            }
          ],
        },
        funct: {
        }
      },
      {
        id: "price_1",
        name: "price",
        description: "",
        indent: "+",
        attributes: [
          {
            id: "cost",
            name: "Cost",
            description: "",
            indent: "%+",
            attributes: [
            ],
            scale: {
              order: "none",
              values: [
                {
                  name: "x",
                  description: "",
                  group: "neutral",
                },
                {
                  name: "y",
                  description: "",
                  group: "neutral",
                },
                {
                  name: "z",
                  description: "",
                  group: "neutral",
                }
              ],
            },
            funct: {
            }
          }
        ],
        scale: {
          order: "ascending",
          values: [
            {
              name: "a",
              description: "",
              group: "neutral",
            },
            {
              name: "b",
              description: "",
              group: "neutral",
            },
            {
              name: "c",
              description: "",
              group: "neutral",
            }
          ],
        },
        funct: {
          description: "",
          dimensions: [3],
          values: [0, [1,2], 2],
          auto: [1]
        }
      }
    ],
    scale: {
      order: "ascending",
      values: [
        {
          name: "low",
          description: "too little",
          group: "bad",
        },
        {
          name: "med",
          description: "",
          group: "neutral",
        },
        {
          name: "high",
          description: "",
          group: "good",
        }
      ],
    },
    funct: {
      description: "Price first",
      dimensions: [2, 3],
      values: [0, [0,1], [0,1,2], 1, [1,2], 2],
      auto: [2, 4]
    }
  },
  {
    id: "summary",
    name: "Summary",
    description: "",
    indent: "",
    attributes: [
      {
        id: "price_2",
        name: "price",
        description: "",
        indent: "*",
        link: "price_1",
        attributes: [
        ],
        scale: {
          order: "ascending",
          values: [
            {
              name: "a",
              description: "",
              group: "neutral",
            },
            {
              name: "b",
              description: "",
              group: "neutral",
            },
            {
              name: "c",
              description: "",
              group: "neutral",
            }
          ],
        },
        funct: {
        }
      },
      {
        id: "quality",
        name: "Quality",
        description: "No scale yet",
        indent: "*",
        attributes: [
        ],
        scale: {
        },
        funct: {
        }
      },
      {
        id: "gain_loss",
        name: "Gain\/Loss",
        description: "",
        indent: "+",
        attributes: [
        ],
        scale: {
          order: "ascending",
          values: [
            {
              name: "loss",
              description: "",
              group: "neutral",
            },
            {
              name: "gain",
              description: "",
              group: "neutral",
            }
          ],
        },
        funct: {
        }
      }
    ],
    scale: {
      order: "ascending",
      values: [
        {
          name: "only",
          description: "",
          group: "neutral",
        }
      ],
    },
    funct: {
    }
  }
]
}
